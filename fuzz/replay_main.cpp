// Runs fuzz_pen's inputs once each without libFuzzer: for timing the operations in
// an optimised build without instrumentation, and for machines without clang.
//   fuzz_pen_replay FILE|DIRECTORY...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A replacement for libFuzzer's driver supplies its own main, so both entry points are only
// declared here and must be linked in from the fuzz target.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// An empty file still counts as an input: the target gets size 0, and the data pointer may then be
// null.
bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_pen_replay: cannot read %s\n", path.c_str());
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before any input, as under libFuzzer, and before the loop reads argc and argv, which it
  // may change.
  LLVMFuzzerInitialize(&argc, &argv);
  std::size_t files = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::error_code ec;
    // With the error code, a missing path yields false instead of throwing, so RunFile reports it.
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> inputs;
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
      // Directory order is unspecified; sorting makes runs comparable.
      std::sort(inputs.begin(), inputs.end());
      for (const auto& p : inputs) {
        // RunFile stands left of && so that it still runs after an earlier failure.
        ok = RunFile(p) && ok;
        ++files;
      }
    } else {
      ok = RunFile(arg) && ok;
      ++files;
    }
  }
  std::fprintf(stderr, "fuzz_pen_replay: ran %zu inputs\n", files);
  return ok ? 0 : 1;
}
