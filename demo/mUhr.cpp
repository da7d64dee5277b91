#include "mUhr.h"

#include "toolkit/System.h"

void Uhr::Wait(std::int32_t milliseconds) {
  const std::uint32_t start = tk::GetTickCount();
  std::uint32_t elapsed = 0;
  do {
    // Modulo 2^32, so a wait across the counter's wrap lasts as long as any other.
    elapsed = tk::GetTickCount() - start;
  } while (static_cast<std::int64_t>(elapsed) < milliseconds);
}

void Uhr::Release() { delete this; }
