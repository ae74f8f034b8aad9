// The button drawn over the HUD: its image found once, tinted by the device's state and
// nudged by 2 pixels while pressed.
//
//   OnDrawHud -> image (first call: kButtonImagePaths) -> live? -> geometry -> colour
//             -> CSprite2d::Draw -> sprite texture back to null -> ~CSprite2d
//
// Per frame this allocates nothing; only the first call's image search does.
#include "assets/storage.h"  // the button image's search paths
#include "assets/texture_manager.h"
#include "game/bindings.h"
#include "game/korvex_system.h"
#include "shell/logger.h"
#include "snare/button_layout.h"
#include "snare/snare_world.h"

RwTexture* g_pButtonTexture = nullptr;  // the button image
bool g_bButtonTextureTried = false;     // its search has run

namespace {

constexpr CRGBA kEditIdle{255, 128, 128, 255};
constexpr CRGBA kEditDragging{0, 255, 0, 255};
constexpr CRGBA kUnmounted{255, 255, 255, 75};
constexpr CRGBA kStowed{255, 255, 255, 160};
constexpr CRGBA kActive{255, 215, 0, 255};
constexpr CRGBA kSnared{255, 50, 50, 255};
constexpr float kPressedShift = 2.0f;  // pixels right and down while held

void FindButtonImage() {
    g_bButtonTextureTried = true;
    for (const char* path : kButtonImagePaths.path) {
        g_pButtonTexture = TextureManager::LoadTexture(path, "korvex_btn");
        if (g_pButtonTexture) {
            logger->Info("Korvex: Loaded button texture from %s", path);
            return;
        }
    }
}

}  // namespace

void OnDrawHud() {
    if (!g_bButtonTextureTried) FindButtonImage();
    if (!g_pButtonTexture) return;
    if (!g_bLayoutEditMode && !ButtonLive()) return;

    // The square the touches are tested against.
    const ButtonSquare b = CurrentButtonSquare();
    const float size = b.size;
    float x = b.left;
    float y = b.top;

    CRGBA colour;
    if (g_bLayoutEditMode) {
        colour = g_nDragTouch == -1 ? kEditIdle : kEditDragging;
    } else {
        colour = kStowed;
        if (KorvexSystem::m_bBumperAttached) {
            if (KorvexSystem::m_State == SNARED) colour = kSnared;
            else if (KorvexSystem::m_State == ACTIVE) colour = kActive;
        } else {
            colour = kUnmounted;
        }
        if (g_bButtonPressed) {
            colour.a = 255;
            x += kPressedShift;
            y += kPressedShift;
        }
    }

    CSprite2d sprite{g_pButtonTexture};
    if (CSprite2d::FuncProxy_Draw) CSprite2d::FuncProxy_Draw(&sprite, x, y, size, size, colour);
    // The sprite never owns the button's texture.
    sprite.texture = nullptr;
    if (CSprite2d::FuncProxy_dtorCSprite2d) CSprite2d::FuncProxy_dtorCSprite2d(&sprite);
}
