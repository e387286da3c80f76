// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KORVANEL_TEST_ASAN is defined in a build under AddressSanitizer, which cannot start
// under a limit of the address space (ulimit -v): tests that set one leave it out there.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANEL_TEST_ASAN 1
#endif
#endif
