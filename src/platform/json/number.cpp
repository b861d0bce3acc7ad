#include "platform/json/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vl::json {
namespace {

// Shortest round-trip digits and decimal exponent: d = 0.DIGITS * 10^(exp+1)
// written as D.IGITS e exp.
struct Decimal {
  std::string digits;
  int exp = 0;
};

Decimal shortest(double a) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  Decimal d;
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  d.exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

std::string exponent_form(const Decimal& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += d.exp < 0 ? "e-" : "e+";
  int e = std::abs(d.exp);
  // Two exponent digits for positive exponents, as few as needed for negative ones.
  if (e < 10 && d.exp > 0) out += '0';
  out += std::to_string(e);
  return out;
}

std::string plain_form(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int point = d.exp + 1;  // digits before the decimal point
  if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + d.digits;
  if (point >= n) return d.digits + std::string(static_cast<size_t>(point - n), '0');
  return d.digits.substr(0, static_cast<size_t>(point)) + "." + d.digits.substr(static_cast<size_t>(point));
}

}  // namespace

std::string format_double(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  std::string out = v < 0 ? "-" : "";
  double a = std::fabs(v);
  Decimal d = shortest(a);
  out += a < 1e-6 || a >= 1e21 ? exponent_form(d) : plain_form(d);
  return out;
}

}  // namespace vl::json
