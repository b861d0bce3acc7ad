#pragma once
// Shorthand include for code that declares or uses records: the record codec.

#include "platform/json/codec.hpp"  // IWYU pragma: export
