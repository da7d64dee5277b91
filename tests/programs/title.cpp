// Prints the program's title, the caption of its message boxes, as hex bytes:
// "title=<hex>". With --replace-self it first puts a copy of its executable in
// its own place, as a rebuild of a running program does.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "mKorvel.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--replace-self") == 0) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path fresh = self.string() + ".new";
    std::filesystem::copy_file(self, fresh);
    std::filesystem::rename(fresh, self);
  }
  std::printf("title=");
  for (const char c : tk::Application.Title()) std::printf("%02x", static_cast<unsigned char>(c));
  std::printf("\n");
  return 0;
}
