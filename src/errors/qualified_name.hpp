#pragma once
// Qualified function names in the form the frame texts of traced errors use:
// a "/"-separated package path whose last element is the package name, then
// ".", then the function's name within the package ("vl/json.Writer.key").

#include <string>
#include <string_view>

namespace vl::errors {

// The qualified name of a C++ function, given as a demangled name or as the
// compiler's function signature (std::source_location::function_name).
// Leading namespaces form the package path (the global namespace counts as
// the package "main"; anonymous namespaces are left out); classes and the
// function form the name within the package. A scope counts as a namespace
// when its name is all lower case and it has no template arguments, so a
// class named in camel case (hookName) is a class like any other. A lambda
// is "funcN" ("func" when unnumbered) after its enclosing function. Return types, template and function arguments,
// qualifiers, ABI tags and clone suffixes are dropped. Empty for an empty name.
std::string qualified_name(std::string_view demangled);

}  // namespace vl::errors
