#pragma once
// A small software rasteriser for pictures of what the mod drew: fed from the host's
// records of immediate-mode draws (vertices, matrix, indices, raster, render states),
// with a perspective camera and a depth buffer. No GPU, no window.
//
//   DrawRecorded(canvas, camera, game) -> replay game.rwCalls: render states as they were
//     -> each rendered batch: DrawTriangles -> model matrix -> near clip -> Rasterise
//        (perspective-correct colour and texture coordinates, depth test, blend)
//   DrawBox / DrawGround: the carrier and the ground, through the same triangles
//   WritePng, ContactSheet: the pictures as files
#include <cstdint>
#include <string>
#include <vector>

#include "world/host.h"

namespace picture {

using host::Rgba;
using host::Vec3;

struct Camera {
    Vec3 eye{0, -5, 1};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 0, 1};
    float fovYDegrees = 40;
};

struct Canvas {
    Canvas() = default;
    Canvas(int w, int h, Rgba background);
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    std::vector<float> depth;   // distance along the view axis; a huge value where empty
    Rgba At(int x, int y) const;
};

// Where a world point lands: pixel coordinates (x right, y down, pixel centres at .5) and
// its distance along the view axis; `inFront` is false at or behind the near plane.
struct Projected {
    float x = 0, y = 0, depth = 0;
    bool inFront = false;
};
Projected Project(const Camera& camera, int width, int height, Vec3 world);

// What the render states say for one draw.
struct DrawState {
    bool depthTest = true;
    bool depthWrite = true;
    bool vertexAlpha = false;  // vertex alpha blends only when on; texture alpha always does
    int srcBlend = 5;          // source alpha
    int destBlend = 6;         // inverse source alpha
    const host::RasterInfo* texture = nullptr;  // RGBA pixels; null: untextured
    // Light each face by how it faces a fixed sun, so flat-coloured faces read apart (the
    // game draws them unlit).
    bool shadeFaces = false;
};

// Transform flags of a batch (as the library passes them).
constexpr uint32_t kFlagTexCoords = 1;
constexpr uint32_t kFlagColours = 16;

// A triangle list in model space under `matrix` (rows right, up, at, position).
void DrawTriangles(Canvas& canvas, const Camera& camera, const DrawState& state,
                   const host::ImVertex* vertices, size_t vertexCount, const host::RwMatrix& matrix,
                   const uint16_t* indices, size_t indexCount, uint32_t flags);

// Every batch the game recorded that reached RwIm3DRenderIndexedPrimitive as a triangle list,
// in call order, under the render states set before its transform.
void DrawRecorded(Canvas& canvas, const Camera& camera, const host::Game& game, bool shadeFaces);

// A box of a collision model in a vehicle's frame, faces shaded.
void DrawBox(Canvas& canvas, const Camera& camera, const host::Matrix& frame,
             const host::ColModel& box, Rgba colour);
// The ground the host sets, probed on a grid of `step` metres over a square of `half`
// metres around `centre`, in a checker of two greys. Nothing where there is no ground.
void DrawGround(Canvas& canvas, const Camera& camera, const host::Game& game, Vec3 centre,
                float half, float step);

// A whole frame of the game: the ground around `groundCentre`, each car as a box of its
// collision size in its colour, then what the mod drew.
struct Car {
    const host::Vehicle* vehicle;
    Rgba colour;
};
void DrawScene(Canvas& canvas, const Camera& camera, const host::Game& game, const std::vector<Car>& cars,
               Vec3 groundCentre, bool shadeFaces = true);

// A sprite the game drew over the screen (CSprite2d::Draw, in screen pixels from the top
// left), scaled from the game's screen onto the canvas: its texture times its colour,
// blended by alpha; a sprite without a texture is a square of its colour.
void DrawSprite(Canvas& canvas, const host::Game& game, const host::SpriteDraw& sprite);

bool WritePng(const std::string& path, const Canvas& canvas);
// The pictures side by side, `columns` to a row, with a margin between them; each with its
// label (if any) in its top left corner.
Canvas ContactSheet(const std::vector<const Canvas*>& pictures, int columns, Rgba background,
                    const std::vector<std::string>& labels = {});
// Text in capitals, digits, '-' and '.' (anything else is a space), 5 x 7 pixels a letter
// times `scale`, white on a dark band, its top left at (x, y).
void DrawLabel(Canvas& canvas, int x, int y, const std::string& text, int scale = 2);

}  // namespace picture
