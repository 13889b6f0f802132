// TABRIX_UNDER_ADDRESS_SANITIZER is defined when the tests are built with
// AddressSanitizer, whose shadow memory needs more address space than a
// test of a memory limit allows.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TABRIX_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABRIX_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
