#pragma once
// Symbols of libburnkit.so are hidden unless marked with BURNKIT_API.
#define BURNKIT_API __attribute__((visibility("default")))
