// Compares a PNG with its golden within a tolerance: the same size, and no more than the given
// number of pixels whose channels differ by more than the given amount.
//   qzchart-compare ACTUAL GOLDEN [CHANNEL_TOLERANCE] [MAX_PIXELS]
#include <cairo.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <utility>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qzchart-compare ACTUAL GOLDEN [TOLERANCE] [MAX_PIXELS]\n");
    return 2;
  }
  const int tolerance = argc > 3 ? std::atoi(argv[3]) : 48;
  const long maxPixels = argc > 4 ? std::atol(argv[4]) : 40;
  cairo_surface_t* a = cairo_image_surface_create_from_png(argv[1]);
  cairo_surface_t* b = cairo_image_surface_create_from_png(argv[2]);
  int status = 1;
  if (cairo_surface_status(a) || cairo_surface_status(b)) {
    std::printf("%s: cannot read\n", cairo_surface_status(a) ? argv[1] : argv[2]);
  } else if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
             cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b)) {
    std::printf("%s: size %dx%d, golden %dx%d\n", argv[1], cairo_image_surface_get_width(a),
                cairo_image_surface_get_height(a), cairo_image_surface_get_width(b), cairo_image_surface_get_height(b));
  } else {
    cairo_surface_t* fa = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(a),
                                                     cairo_image_surface_get_height(a));
    cairo_surface_t* fb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(b),
                                                     cairo_image_surface_get_height(b));
    for (auto [src, dst] : {std::pair{a, fa}, std::pair{b, fb}}) {
      cairo_t* cr = cairo_create(dst);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_surface(cr, src, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(dst);
    }
    const int w = cairo_image_surface_get_width(fa), h = cairo_image_surface_get_height(fa);
    long differing = 0;
    for (int y = 0; y < h; ++y) {
      auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(fa) + y * cairo_image_surface_get_stride(fa));
      auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(fb) + y * cairo_image_surface_get_stride(fb));
      for (int x = 0; x < w; ++x)
        for (int shift = 0; shift < 24; shift += 8)
          if (std::abs(int((ra[x] >> shift) & 0xFF) - int((rb[x] >> shift) & 0xFF)) > tolerance) {
            ++differing;
            break;
          }
    }
    std::printf("%s: %ld pixels differ\n", argv[1], differing);
    status = differing <= maxPixels ? 0 : 1;
    if (!status) std::printf("%s matches its golden\n", argv[1]);
    cairo_surface_destroy(fa);
    cairo_surface_destroy(fb);
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  return status;
}
