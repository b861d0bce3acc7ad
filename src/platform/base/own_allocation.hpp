#pragma once
// Whether the program allocates large blocks itself (large_blocks.cpp):
// not under a sanitizer, which brings its own allocator and must see
// every block.

#if defined(__SANITIZE_ADDRESS__)
#define VL_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_OWN_ALLOCATION 0
#endif
#endif
#ifndef VL_OWN_ALLOCATION
#define VL_OWN_ALLOCATION 1
#endif
