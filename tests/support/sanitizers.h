// What the tests know of the sanitizer they run under.
// TABRIX_UNDER_ADDRESS_SANITIZER: AddressSanitizer (with UndefinedBehavior-
// Sanitizer, whose checks open descriptors of their own).
// TABRIX_UNDER_SANITIZER: AddressSanitizer or ThreadSanitizer, whose shadow
// memory needs more address space than a test of a memory limit allows.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TABRIX_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABRIX_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TABRIX_UNDER_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
#define TABRIX_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TABRIX_UNDER_SANITIZER 1
#endif
#endif

namespace tabrix::testing {

// A library loaded before the C library (LD_PRELOAD) cannot come before a
// sanitizer's runtime, which must be first.
#if defined(TABRIX_UNDER_SANITIZER)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

}  // namespace tabrix::testing
