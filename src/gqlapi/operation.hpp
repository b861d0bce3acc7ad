#pragma once
// A GraphQL operation: the service's root field called and its keyword.

#include <string>
#include <string_view>

namespace vl::gqlapi {

class Operation {
 public:
  virtual ~Operation() = default;
  // The root field name, e.g. "machine" or "createPlan"; also the text
  // form of the operation in log lines.
  [[nodiscard]] virtual const std::string& Name() const = 0;
  // The operation keyword: "query" or "mutation".
  [[nodiscard]] virtual std::string_view Type() const = 0;
};

class Query final : public Operation {
 public:
  explicit Query(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& Name() const override { return name_; }
  [[nodiscard]] std::string_view Type() const override { return "query"; }

 private:
  std::string name_;
};

class Mutation final : public Operation {
 public:
  explicit Mutation(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& Name() const override { return name_; }
  [[nodiscard]] std::string_view Type() const override { return "mutation"; }

 private:
  std::string name_;
};

}  // namespace vl::gqlapi
