// Owning handles for the cairo and pango objects the drawing makes, and the
// one error type of the drawing.
#pragma once

#include <memory>
#include <stdexcept>

#include <cairo.h>
#include <glib-object.h>

namespace bench::drawing {

// Something could not be drawn or written; the message names what and where.
class DrawingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SurfaceRelease {
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t *context) const { cairo_destroy(context); }
};
struct GObjectRelease {
    void operator()(void *object) const { g_object_unref(object); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;
template <class T>
using GObject = std::unique_ptr<T, GObjectRelease>;

// A new ARGB image of `width` x `height` pixels, all transparent.
Surface MakeImage(int width, int height);
// A new image with the same pixels.
Surface CopyImage(cairo_surface_t *image);
// Another hold on the same image.
inline Surface Share(cairo_surface_t *image) { return Surface(cairo_surface_reference(image)); }
// Whether anyone else holds the image (who must not see it change).
inline bool Shared(cairo_surface_t *image) { return cairo_surface_get_reference_count(image) > 1; }
Context MakeContext(cairo_surface_t *surface);

} // namespace bench::drawing
