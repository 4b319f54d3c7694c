#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/letterbox.h"

namespace engine {

/// Root of a UI tree on the portrait reference canvas (0,0 bottom-left to 1080,1920 top-right),
/// drawn over the world. Its own transform is ignored: the canvas always covers the whole
/// reference canvas, letterboxed into the window. A canvas under another canvas is part of it.
class Canvas : public ComponentOf<Canvas> {
  public:
    /// Size of the reference canvas, canvas units.
    static constexpr glm::vec2 kReferenceResolution = Letterbox::kCanvasSize;

    ~Canvas() override;

    /// Canvases with a higher order draw on top and take presses first.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    /// No ancestor carries a canvas.
    bool isRootCanvas() const;

    /// Enabled root canvases of active objects, back to front: by sortingOrder, then in the
    /// order they were enabled; written over `roots`, whose capacity a caller can keep.
    static void RootCanvases(std::vector<Canvas*>& roots);

    void OnEnable() override;
    void OnDisable() override;

  private:
    int sortingOrder_ = 0;
    std::uint64_t enabledSequence_ = 0;
};

}  // namespace engine
