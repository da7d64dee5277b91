// What the library's headers need to stop a compilation with a message that says
// what to write instead: the condition of a static_assert that fails only when
// the template it stands in is used.
#pragma once

#include <type_traits>

namespace mKorvel::detail {

template <typename...>
inline constexpr bool kNever = false;

template <typename T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;

}  // namespace mKorvel::detail
