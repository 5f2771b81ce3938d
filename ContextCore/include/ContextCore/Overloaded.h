#pragma once

namespace quenlot {

// Builds one visitor from several lambdas, for std::visit over the closed sum types.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace quenlot
