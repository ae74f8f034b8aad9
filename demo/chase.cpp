// The chase: a police car closes on a slower car ahead, the player taps the button, the
// arm lowers and snares the nearest rear wheel, the rope brakes the car, the police car
// stops, the car's driver floors it and the rope snaps past its break length.
//
//   device and rope models -> InitGame -> a setting switched in the settings tab
//   -> place cars, seat the player
//   each frame: Drive (the game's own driving, scripted) -> Touch/Lift -> Frame()
//               -> library log echoed as it happens -> a status line every 15 frames,
//                  with what the library drew (device meshes, vertices, the rope)
//               -> with --frames: chosen frames drawn by the host's rasteriser, the HUD
//                  button over them, each named by the device's state in it (Shots)
//   Summary: frame, time and distance of the snare and of the snap; frames and contact sheet
#include "chase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "aml/aml_host.h"
#include "assets/default_assets.h"  // the device and rope models, the button image
#include "picture/raster.h"
#include "world/host.h"

namespace {

using host::Vec3;
using host::Vehicle;

constexpr uint32_t kStartMs = 600000;   // ten minutes into the session
constexpr uint32_t kFrameMs = 33;
constexpr int kTapFrame = 6;            // finger down; lifted on the next frame
constexpr int kMaxFrames = 400;
constexpr int kStatusEvery = 15;

// The cars, in the game's speed units (metres per fiftieth of a second).
constexpr float kPoliceCruise = 0.50f;
constexpr float kSuspectCruise = 0.40f;
constexpr float kPoliceBrake = 0.94f;     // police speed factor per frame once snared
constexpr float kStandstill = 0.02f;      // below this the police car stops and holds
constexpr int kFloorItAfterStop = 10;     // frames the car ahead waits once the police stops
constexpr float kFloorItForce = 420.0f;   // the car ahead at full throttle, more than the rope
constexpr float kSuspectMass = 1300.0f;
constexpr float kNearBreak = 0.9f;        // rope length, of the break length, worth a picture

// What the library drew in one frame: the rope is its one 189-vertex, 960-index batch,
// every other batch a device mesh.
struct Drawn {
    int meshes = 0;
    size_t vertices = 0;
    bool rope = false;
    bool ropeTextured = false;
    float pitchRise = 0;  // the device's forward row: its rise per metre

    static Drawn Of(const host::Game& g) {
        Drawn d;
        for (const host::Im3DBatch& b : g.batches) {
            if (!b.rendered) continue;
            if (b.vertices.size() == 189 && b.indices.size() == 960) {
                d.rope = true;
                d.ropeTextured = b.raster != nullptr;
                continue;
            }
            d.meshes++;
            d.vertices += b.vertices.size();
            d.pitchRise = b.matrix.up.z;
        }
        return d;
    }
    bool operator!=(const Drawn& o) const {
        return meshes != o.meshes || vertices != o.vertices || rope != o.rope ||
               ropeTextured != o.ropeTextured;
    }
    std::string Text() const {
        char text[128];
        snprintf(text, sizeof text, "drawn: device %d meshes %zu vertices, rope %s", meshes,
                 vertices, rope ? (ropeTextured ? "yes (textured)" : "yes (untextured)") : "no");
        return text;
    }
};

// The rope's two ends by the host's own geometry: the front of the police car's box and
// the snared rear wheel of the car ahead.
Vec3 At(const host::Matrix& m, float right, float forward, float up) {
    return {m.pos.x + m.right.x * right + m.forward.x * forward + m.up.x * up,
            m.pos.y + m.right.y * right + m.forward.y * forward + m.up.y * up,
            m.pos.z + m.right.z * right + m.forward.z * forward + m.up.z * up};
}
float RopeLength(host::Game& g, Vehicle* police, Vehicle* suspect, int wheel) {
    const host::ColModel& pc = g.Extra(police).col;
    const host::ColModel& sc = g.Extra(suspect).col;
    const Vec3 a = At(*police->matrix, 0.0f, pc.bboxMax.y + 0.05f, pc.bboxMin.z + 0.35f);
    const Vec3 w = At(*suspect->matrix, wheel == 1 ? -0.85f : 0.85f, sc.bboxMin.y + 0.75f,
                      sc.bboxMin.z + 0.35f);
    const Vec3 d{w.x - a.x, w.y - a.y, w.z - a.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

const char* StateName(int32_t s) { return s == 0 ? "STOWED" : s == 1 ? "ACTIVE" : "SNARED"; }

// The chosen frames of the chase as pictures: a camera behind and beside the police car,
// looking at the middle of the two cars.
class Shots {
public:
    Shots(const std::string& dir, const host::Game& g, Vehicle* police, Vehicle* suspect)
        : dir_(dir), g_(g), police_(police), suspect_(suspect) {}
    bool On() const { return !dir_.empty(); }
    picture::Canvas Draw() const {
        // Framed on the stretch between the police car's nose and the rear of the car ahead,
        // seen from the left, a little ahead and above, so the device and the rope show.
        const Vec3 nose = At(*police_->matrix, 0, 2.5f, 0), tail = At(*suspect_->matrix, 0, -2.5f, 0);
        const Vec3 mid{0.5f * (nose.x + tail.x), 0.5f * (nose.y + tail.y), 0.5f * (nose.z + tail.z) - 0.3f};
        const float span = std::sqrt((tail.x - nose.x) * (tail.x - nose.x) + (tail.y - nose.y) * (tail.y - nose.y)) + 4.0f;
        const float distance = std::max(6.0f, 0.5f * span / kHalfWidthTan * 1.1f);
        const Vec3 dir{-1.0f, 0.25f, 0.5f};
        const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        picture::Camera c;
        c.fovYDegrees = kFovY;
        c.target = mid;
        c.eye = {mid.x + dir.x / n * distance, mid.y + dir.y / n * distance, mid.z + dir.z / n * distance};
        picture::Canvas canvas(kWidth, kHeight, {176, 196, 216, 255});
        picture::DrawScene(canvas, c, g_, {{police_, {52, 70, 120, 255}}, {suspect_, {140, 70, 56, 255}}}, mid);
        // The HUD over the scene: the button as the game drew it this frame, scaled from
        // the game's screen to the picture.
        if (!g_.sprites.empty()) picture::DrawSprite(canvas, g_, g_.sprites.back());
        return canvas;
    }
    // What a picture shows: the device's state and arm in its frame, and whether the
    // button is in it.
    struct Seen {
        int32_t state;
        float arm;
        bool button;
    };
    void Take(int frame, const char* what, Seen seen) {
        if (On()) Keep(frame, what, seen, Draw());
    }
    // Named by the device's state in the frame ("frame_013_active_arm_lowering.png").
    void Keep(int frame, const char* what, Seen seen, picture::Canvas canvas) {
        std::string state = seen.state == 0 ? "stowed" : seen.state == 1 ? "active" : "snared";
        const std::string label = std::string(what).rfind(state, 0) == 0 ? what : state + "_" + what;
        char name[96];
        snprintf(name, sizeof name, "frame_%03d_%s.png", frame, label.c_str());
        shots_.push_back({name, std::move(canvas), seen});
    }
    // Writes every picture and the contact sheet; prints where.
    void Write() const {
        if (!On()) return;
        std::vector<const picture::Canvas*> all;
        std::vector<std::string> labels;
        bool ok = true;
        for (const Shot& shot : shots_) {
            const bool written = picture::WritePng(dir_ + "/" + shot.name, shot.canvas);
            ok &= written;
            printf("    %s: %s, arm %.2f, button %s%s\n", shot.name.c_str(), StateName(shot.seen.state), shot.seen.arm,
                   shot.seen.button ? "drawn" : "not drawn", written ? "" : " (not written)");
            all.push_back(&shot.canvas);
            std::string label = shot.name.substr(0, shot.name.size() - 4);  // "frame_039_snared"
            for (char& c : label) c = c == '_' ? ' ' : c;
            labels.push_back(label);
        }
        ok &= picture::WritePng(dir_ + "/contact_sheet.png", picture::ContactSheet(all, 4, {40, 40, 44, 255}, labels));
        printf("frames: %zu pictures and contact_sheet.png in %s%s\n", shots_.size(), dir_.c_str(),
               ok ? "" : " (some could not be written)");
    }

private:
    static constexpr int kWidth = 480, kHeight = 300;
    static constexpr float kFovY = 40.0f;
    static constexpr float kHalfWidthTan = 0.364f * kWidth / kHeight;  // tan 20 degrees, widened
    std::string dir_;
    const host::Game& g_;
    Vehicle* police_;
    Vehicle* suspect_;
    struct Shot {
        std::string name;
        picture::Canvas canvas;
        Seen seen;
    };
    std::vector<Shot> shots_;
};

// The text after "Dist: " in the snare line, or "?".
std::string SnareDistance() {
    for (const log_host::Line& line : log_host::Lines()) {
        const size_t at = line.text.find("Dist: ");
        if (line.text.find("SNARED TARGET VEHICLE") != std::string::npos && at != std::string::npos)
            return line.text.substr(at + 6, line.text.size() - at - 7);
    }
    return "?";
}

struct Event {
    int frame = -1;
    uint32_t ms = 0;
    float rope = 0;
};

}  // namespace

int RunChase(host::Host& host, const ChaseOptions& options) {
    host::Game& g = host.game;
    host::SpriteDraw lastButton{};
    bool buttonSeen = false;
    const std::string folder = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/";
    host.PutStorageFile(folder + assets::kDeviceFile,
                        options.deviceModel.empty() ? assets::DeviceGlb() : options.deviceModel);
    host.PutStorageFile(folder + assets::kRopeFile, assets::RopeGlb());
    host.PutStorageFile(folder + assets::kButtonFile, assets::ButtonPng());
    g.SetGroundFlat(-0.8f);  // the cars' wheels on it (their boxes reach 0.8 m down)
    g.SetTimeMs(kStartMs);
    g.SetFrameMs(kFrameMs);
    g.InitGame();

    // The player tilts the device 5 degrees up in the settings tab; it is stored at once.
    if (aml_host::MenuItem* pitch = options.playersSettings ? nullptr : aml_host::FindItem("Rotation Pitch X")) {
        aml_host::ChangeItem(*pitch, 5);
        const std::string store = host.StoreText();
        printf("--- settings tab: \"Rotation Pitch X\" set to %s; the store now says \"%s\"\n",
               aml_host::ShownText(*pitch).c_str(),
               store.find("BumperRotX = 5.000000") != std::string::npos ? "BumperRotX = 5.000000" : "?");
    }

    host::VehicleSpec police;
    police.model = 596;  // a police car
    police.speed = {0.0f, kPoliceCruise, 0.0f};
    Vehicle* car = g.AddVehicle(police);
    host::VehicleSpec suspect;
    suspect.model = 445;
    suspect.pos = {0.3f, 12.0f, 0.0f};
    suspect.speed = {0.0f, kSuspectCruise, 0.0f};
    suspect.mass = kSuspectMass;
    Vehicle* target = g.AddVehicle(suspect);
    g.SeatPlayer(car);
    printf("--- police car (model 596) at 0 m doing %.0f km/h, a car 12 m ahead doing %.0f km/h\n",
           kPoliceCruise * 50 * 3.6, kSuspectCruise * 50 * 3.6);

    int32_t& state = host.Korvex<int32_t>("m_State");
    const int32_t& wheel = host.Korvex<int32_t>("m_nSnaredWheel");
    const float& progress = host.Korvex<float>("m_fDeployProgress");
    const float limit = host.Korvex<float>("m_fMaxBreakLength");

    Event snare, stop, snap;
    Shots shots(options.framesDir, g, car, target);
    picture::Canvas lastRope;  // the latest frame with the rope, for the one before the snap
    Shots::Seen lastRopeSeen{};
    bool ropeShot = false, armLowered = false, armLowering = false;
    Drawn lastDrawn;
    int frames = 0, deviceFrames = 0, ropeFrames = 0;
    int32_t lastState = state;
    int snaredWheel = 1;
    for (int f = 0; f < kMaxFrames && snap.frame < 0; ++f) {
        // The game's own driving: the police car keeps pace until the snare, then brakes
        // to a stop and holds there; the car ahead coasts once snared, then floors it.
        if (snare.frame >= 0) {
            car->moveSpeed.x *= kPoliceBrake;
            car->moveSpeed.y *= kPoliceBrake;
            if (stop.frame >= 0 || std::fabs(car->moveSpeed.y) < kStandstill) {
                car->moveSpeed = {0, 0, 0};  // brakes held against the rope's pull
                if (stop.frame < 0) stop.frame = f;
            }
        }
        if (stop.frame >= 0 && f - stop.frame == kFloorItAfterStop)
            printf("--- frame %d: the car ahead floors it\n", f);
        if (stop.frame >= 0 && f - stop.frame >= kFloorItAfterStop) {
            const host::Matrix& m = *target->matrix;
            target->moveSpeed.x += m.forward.x * kFloorItForce / kSuspectMass;
            target->moveSpeed.y += m.forward.y * kFloorItForce / kSuspectMass;
        }
        if (f == kTapFrame) {
            // Wherever the layout puts the button on this screen.
            const int x = int(host.Var<float>("g_fButtonX") * g.ScreenW() / 640.0f);
            const int y = int(host.Var<float>("g_fButtonY") * g.ScreenH() / 448.0f);
            printf("--- frame %d: the player taps the button's centre, (%d, %d) on the %u x %u screen\n", f, x, y,
                   g.ScreenW(), g.ScreenH());
            g.Touch(0, x, y);
        }
        if (f == kTapFrame + 1) g.Lift(0);

        const Vec3 policeFrom = g.Position(car), targetFrom = g.Position(target);
        g.ClearDrawRecords();
        g.Frame();
        // Speeds as driven this frame (the rope's changes show from the next frame on).
        const float perStep = 180.0f / g.TimeStep();  // metres this frame -> km/h
        const float policeKmh = (g.Position(car).y - policeFrom.y) * perStep;
        const float targetKmh = (g.Position(target).y - targetFrom.y) * perStep;
        const Drawn drawn = Drawn::Of(g);
        frames++;
        deviceFrames += drawn.meshes > 0;
        ropeFrames += drawn.rope;
        if (drawn != lastDrawn) printf("--- frame %d: %s\n", f, drawn.Text().c_str());
        lastDrawn = drawn;
        // The HUD button, whenever its look changes (tint by state, 2 px while pressed).
        if (!g.sprites.empty()) {
            const host::SpriteDraw& b = g.sprites.back();
            if (!buttonSeen || !(b.colour == lastButton.colour) || b.x != lastButton.x) {
                printf("--- frame %d: button drawn, its top-left corner at (%.0f, %.0f), %.0f px square, colour %d, %d, %d, %d\n",
                       f, b.x, b.y, b.w, b.colour.r, b.colour.g, b.colour.b, b.colour.a);
                lastButton = b;
                buttonSeen = true;
            }
        }

        if (f == stop.frame) stop = {f, g.TimeMs(), RopeLength(g, car, target, snaredWheel)};
        if (state != lastState) {
            if (state == 2 && snare.frame < 0) {
                snaredWheel = wheel;
                snare = {f, g.TimeMs(), RopeLength(g, car, target, snaredWheel)};
            }
            if (lastState == 2 && state == 0) snap = {f, g.TimeMs(), RopeLength(g, car, target, snaredWheel)};
            printf("--- frame %d: %s -> %s\n", f, StateName(lastState), StateName(state));
            lastState = state;
        }
        if (shots.On()) {
            const bool lowered = !armLowered && progress >= 1.0f;
            armLowered |= lowered;
            // The arm on its way down: the tap acts 280 ms after the finger touches.
            const bool lowering = !armLowering && state == 1 && progress >= 0.3f && progress < 1.0f;
            armLowering |= lowering;
            const Shots::Seen seen{state, progress, !g.sprites.empty()};
            const char* what = f == 0 ? "approach"
                             : lowering ? "arm_lowering"
                             : lowered ? "arm_lowered"
                             : f == snare.frame ? "snared"
                             : snare.frame >= 0 && f == snare.frame + 20 ? "towing"
                             : f == stop.frame ? "police_stopped"
                             : stop.frame >= 0 && f == stop.frame + kFloorItAfterStop + 15 ? "pulling_away"
                             : f == snap.frame ? "rope_snapped"
                             : nullptr;
            if (f == snap.frame && ropeShot) shots.Keep(f - 1, "stretched", lastRopeSeen, lastRope);
            // The last frame before the snap is kept from those near the break length.
            const bool nearSnap = state == 2 && RopeLength(g, car, target, snaredWheel) > kNearBreak * limit;
            if (what || nearSnap) {
                picture::Canvas now = shots.Draw();
                if (nearSnap) lastRope = now, lastRopeSeen = seen, ropeShot = true;
                if (what) shots.Keep(f, what, seen, std::move(now));
            }
        }
        if (f % kStatusEvery == 0 || f == stop.frame || f == snare.frame)
            printf("    frame %3d  %-6s arm %.2f  police %5.1f km/h  car ahead %5.1f km/h  bumper to wheel %5.2f m%s\n"
                   "               %s\n",
                   f, StateName(state), progress, policeKmh, targetKmh, RopeLength(g, car, target, snaredWheel),
                   f == stop.frame ? "  (police car stopped)" : "", drawn.Text().c_str());
    }

    if (snap.frame >= 0) {
        for (int f = 0; f < 12; ++f) {
            g.ClearDrawRecords();
            g.Frame();
        }
        shots.Take(snap.frame + 12, "arm_folded", {state, progress, !g.sprites.empty()});
    }
    shots.Write();

    printf("\n--- summary\n");
    printf("draws: the device on %d of %d frames, the rope on %d", deviceFrames, frames, ropeFrames);
    if (options.playersSettings) printf("\n");
    else printf("; device pitched by the settings tab: forward row rises %.3f per metre (sin 5 deg = %.3f)\n",
                lastDrawn.pitchRise, std::sin(5.0 * 3.14159265358979 / 180));
    if (snare.frame < 0) {
        printf("no snare happened\n");
        return 1;
    }
    printf("snare: frame %d (t = %.3f s), wheel %d, %s from the snare point (5 cm ahead of the police car)\n", snare.frame,
           (snare.ms - kStartMs) / 1000.0, snaredWheel, SnareDistance().c_str());
    for (const host::TyreBurst& b : g.bursts)
        printf("tyre:  wheel %d of the car ahead burst, its status byte %d when the game was told\n",
               b.wheel, b.statusAtCall);
    if (stop.frame >= 0)
        printf("stop:  frame %d (t = %.3f s), the police car stands, rope %.2f m\n", stop.frame,
               (stop.ms - kStartMs) / 1000.0, stop.rope);
    if (snap.frame < 0) {
        printf("the rope did not snap\n");
        return 1;
    }
    printf("snap:  frame %d (t = %.3f s), rope %.2f m, break length %.1f m\n", snap.frame,
           (snap.ms - kStartMs) / 1000.0, snap.rope, limit);
    printf("arm after the snap: %.2f (%s)\n", progress, StateName(state));
    return 0;
}
