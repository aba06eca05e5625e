// Drawing, as the scenario runner asks for it (its render lines). The bench core holds no
// drawing; a renderer is handed to the runner where one is built in.
#pragma once

#include <filesystem>

namespace bench {

class Bench;
struct Placement;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Write a PNG of the placement as last evaluated, or of the whole stack.
    // Both throw std::runtime_error naming what went wrong.
    virtual void RenderPlacement(const Bench &bench, const Placement &placement,
                                 const std::filesystem::path &file) = 0;
    virtual void RenderStack(const Bench &bench, const std::filesystem::path &file) = 0;
};

} // namespace bench
