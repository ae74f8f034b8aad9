// Inspect: a model maker's look at a device model, loaded by the real library in our host
// exactly as the game loads it (korvex_inspect FILE.glb [--rope ROPE.glb] [--out DIR]).
//
// [SECTION] Arguments and the file's own structure    ParseArguments, ReadInputs (gltf_file.h)
// [SECTION] The load     file where the game looks -> Start -> InitGame -> the library's log
//                        (the rope model's own lines apart: the game reads and logs it, never draws it)
// [SECTION] Parts        the library's meshes (g_BumperMeshes) beside the file's primitives
// [SECTION] Pictures     poses x cameras, the rope scene, the contact sheet
// [SECTION] The Khronos validator    Node.js, offline
// [SECTION] Inspect      the sections in order
//
//   Inspect -> ReadInputs -> LoadInHost -> PrintParts -> DevicePictures -> RopePictures
//        -> PrintExtentAndWarnings -> WritePictures -> RunValidator
// Exit: 0 loaded, 1 the library did not load the file, 2 bad arguments or unreadable file.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_gltf.h>  // the node records the library's meshes point to

#include "assets/default_assets.h"  // the default rope, when none is given
#include "assets/glb_mesh.h"        // the library's mesh list and part kinds
#include "assets/gltf_reader.h"     // buffer file names as the library decodes them
#include "assets/gltf_result.h"     // what a failure line's code means
#include "assets/limits.h"          // the library's per-model and per-primitive limits
#include "inspect/gltf_file.h"
#include "inspect/inspect.h"
#include "inspect/model_warnings.h"
#include "picture/raster.h"
#include "world/host.h"

namespace {

using inspect::ArrayAt;
using inspect::IntAt;
using inspect::StringAt;
using inspect::Warning;
using nlohmann::json;

constexpr const char* kModelFolder = "/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/";
constexpr int kPictureW = 640, kPictureH = 480;
constexpr float kCloseUpMargin = 0.1f;         // metres of the car shown about the device
constexpr size_t kRopeVertices = 189;          // the library's rope: one batch of this shape
constexpr size_t kRopeIndices = 960;
constexpr float kRopeFrame = 2.6f;             // metres around the rope's middle in its pictures
const picture::Rgba kSky{176, 196, 216, 255};
const picture::Rgba kPoliceCar{52, 70, 120, 255};
const picture::Rgba kOtherCar{140, 70, 56, 255};


using inspect::Fmt;

// A file that opens but is empty still returns true, so an empty model goes on to the library
// instead of ending the run as unreadable.
bool ReadBytes(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Arguments and the file's own structure
// ---------------------------------------------------------------------------------------
// The model's and the rope's bytes, and the model as the tool's own reader sees it.
struct Inputs {
    std::string bytes, ropeBytes = assets::RopeGlb();
    inspect::GltfFile file;
    std::string fileError;
    bool fileRead = false;
};

// False (with a line on stderr) when a file given cannot be read.
bool ReadInputs(const inspect::Options& opt, Inputs* in) {
    if (!ReadBytes(opt.model, &in->bytes)) {
        fprintf(stderr, "inspect: cannot read %s\n", opt.model.c_str());
        return false;
    }
    if (!opt.rope.empty() && !ReadBytes(opt.rope, &in->ropeBytes)) {
        fprintf(stderr, "inspect: cannot read %s\n", opt.rope.c_str());
        return false;
    }
    in->fileRead = inspect::ReadGltfFile(opt.model, &in->file, &in->fileError);
    return true;
}

}  // namespace

namespace inspect {

// On false, opt may be partly filled and should not be used. A second file name is refused, as is
// an unknown option, and a repeated --rope or --out keeps the last value.
bool ParseArguments(int argc, const char* const* argv, Options* opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value is taken as it stands, even when it starts with a dash. An option at the very
        // end has no value, fails this test and ends in the final return false.
        if ((a == "--rope" || a == "--out") && i + 1 < argc) (a == "--rope" ? opt->rope : opt->out) = argv[++i];
        else if (a == "--no-validator") opt->validator = false;
        else if (a == "--no-pictures") opt->pictures = false;
        else if (a.size() && a[0] != '-' && opt->model.empty()) opt->model = a;
        else return false;
    }
    return !opt->model.empty();
}

}  // namespace inspect

namespace {

// ---------------------------------------------------------------------------------------
// [SECTION] The load
// ---------------------------------------------------------------------------------------
// "  (invalid glTF: ...)" after a failure line's "Result=4", else "".
std::string ResultMeaning(const std::string& line) {
    const std::string meaning = inspect::LineResultMeaning(line);
    return meaning.empty() ? "" : "  (" + meaning + ")";
}

struct Session {
    host::Host host;
    host::Game& g = host.game;
    host::Vehicle* police = nullptr;
    host::VehicleSpec spec;  // the player's car: model 596, its wheels on the ground
    // Index of the first log line written by InitGame. Both the printed log and the search for
    // failed textures start here, leaving out lines from the host's start.
    size_t firstLoadLine = 0;
};

const std::vector<GlbMesh>& Meshes(const Session& s) {
    return *static_cast<const std::vector<GlbMesh>*>(s.host.Symbol("g_BumperMeshes"));
}

// What the library made of the file, for the warnings.
inspect::LibraryLoad LibraryResult(const Session& s, bool loaded, const std::vector<GlbMesh>& meshes) {
    inspect::LibraryLoad load;
    load.loaded = loaded;
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i) load.log.push_back(log_host::Lines()[i].text);
    for (const GlbMesh& m : meshes) {
        inspect::LibraryMesh lm = inspect::LibraryMeshOf(m);
        if (m.texture) {
            const auto* t = reinterpret_cast<const host::Texture*>(m.texture);
            if (const host::RasterInfo* r = s.g.Raster(t->raster)) {
                lm.textured = true;
                lm.textureWidth = r->width, lm.textureHeight = r->height;
                lm.textureName.assign(t->name, strnlen(t->name, sizeof t->name));
            }
        }
        load.meshes.push_back(lm);
    }
    return load;
}

// Places the files where the game looks, starts the game and prints the library's log of
// the load, the rope model's lines apart.
inspect::LibraryLoad LoadInHost(Session& s, const inspect::Options& opt, const Inputs& in, FILE* out) {
    s.host.PutStorageFile(std::string(kModelFolder) + assets::kDeviceFile, in.bytes);
    s.host.PutStorageFile(std::string(kModelFolder) + assets::kRopeFile, in.ropeBytes);
    // Buffer files named by a JSON model travel with it.
    if (in.fileRead)
        for (const json& b : ArrayAt(in.file.doc, "buffers")) {
            const std::string uri = StringAt(b, "uri");
            std::string name, data;  // the file as the reader will open it
            const size_t slash = opt.model.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : opt.model.substr(0, slash);
            if (uri.compare(0, 5, "data:") && GltfBufferFileName(uri, &name) == kGltfSuccess &&
                ReadBytes(folder + "/" + name, &data))
                s.host.PutStorageFile(std::string(kModelFolder) + name, data);
        }
    s.spec.model = 596;
    s.g.SetGroundFlat(s.spec.col.bboxMin.z);  // the wheels on the ground
    s.host.Start();
    s.police = s.g.AddVehicle(s.spec);
    s.g.SeatPlayer(s.police);
    s.firstLoadLine = log_host::Lines().size();
    s.g.InitGame();

    fprintf(out, "=== %s%s\n", opt.model.c_str(), opt.rope.empty() ? " (rope: the project's default rope.glb)" : "");
    fprintf(out, "\n--- the library's log of the load\n");
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i)
        fprintf(out, "  %s%s\n", log_host::Format(log_host::Lines()[i]).c_str(),
                ResultMeaning(log_host::Lines()[i].text).c_str());

    // The rope model: read after the device model, reported, never drawn.
    const std::string ropeName = opt.rope.empty() ? "the default rope.glb" : opt.rope;
    std::vector<std::string> ropeFailures;
    fprintf(out, "\n--- the rope model (%s): the library's lines\n", ropeName.c_str());
    for (size_t i = s.firstLoadLine; i < log_host::Lines().size(); ++i) {
        const log_host::Line& line = log_host::Lines()[i];
        if (line.text.find("rope") == std::string::npos) continue;
        fprintf(out, "  %s\n", log_host::Format(line).c_str());
        if (line.prio == 6) ropeFailures.push_back(line.text);
    }
    fprintf(out, "  The rope in the game and in these pictures is the mod's own, with its own texture: it does\n"
                 "  not come from the rope file, whatever it holds. The file is only read and logged.\n");

    inspect::LibraryLoad load = LibraryResult(s, s.host.Korvex<bool>("m_bModelLoaded"), Meshes(s));
    load.rope = ropeName;
    load.ropeFailures = ropeFailures;
    load.ropeLoaded = s.host.Var<bool>("g_bRopeLoaded");
    return load;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Parts
// ---------------------------------------------------------------------------------------
void PrintParts(FILE* out, const inspect::GltfFile& file, const inspect::LibraryLoad& load) {
    fprintf(out, "\n--- parts (%zu meshes drawn)\n", load.meshes.size());
    fprintf(out, "  %-18s %-16s %-14s %-24s %8s %8s  %-16s %s\n", "node", "mesh #prim", "kind", "rule", "vertices",
            "indices", "colour", "texture");
    for (const inspect::PartRow& r : inspect::PartRows(file, load)) {
        if (!r.leftOut.empty())
            fprintf(out, "  %-18s %-16s %-14s left out: %s\n", r.node.c_str(), r.mesh.c_str(), "-", r.leftOut.c_str());
        else if (r.mesh == "?")  // the library's rows alone
            fprintf(out, "  %-18s %-16s %-14s\n", r.node.c_str(), "?", r.kind.c_str());
        else
            fprintf(out, "  %-18s %-16s %-14s %-24s %8zu %8zu  %-16s %s\n", r.node.c_str(), r.mesh.c_str(), r.kind.c_str(),
                    r.rule.c_str(), r.vertices, r.indices, r.colour.c_str(), r.texture.c_str());
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Pictures
// ---------------------------------------------------------------------------------------
// Poses the device as the library's own frame update does: the arm moves from just short
// of `progress` onto it in one frame (the deploy speed set so that the step lands there).
void Pose(Session& s, float progress) {
    // These are references to the library's own variables, so the assignments below take effect in
    // the next Frame call. The state is overwritten without regard to its old value, which also
    // drops a snare in progress.
    int32_t& state = s.host.Korvex<int32_t>("m_State");
    float& p = s.host.Korvex<float>("m_fDeployProgress");
    float& speed = s.host.Korvex<float>("m_fDeploySpeed");
    const float saved = speed;
    state = progress > 0 ? 1 : 0;  // ACTIVE lowers, STOWED folds
    if (progress >= 1.0f) p = 0.999f, speed = 1000.0f;
    else if (progress <= 0.0f) p = 0.001f, speed = 1000.0f;
    else p = progress, speed = 0.0f;  // held: the arm re-posed where it is
    // The records are emptied first so that they hold this pose alone; otherwise extents and
    // pictures would mix in the batches of earlier frames.
    s.g.ClearDrawRecords();
    s.g.Frame();
    // The speed was changed just for this one frame and goes back, so that later frames run at the
    // library's own pace.
    speed = saved;
}

// The device's drawn vertices in the model's frame (x right, y forward, z up).
struct Extent {
    // The bounds start inside out so that the first point added sets both ends on all three axes.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    void Add(const host::Vec3& p) {
        const float v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
        any = true;
    }
    // The longest single side, not the diagonal. Without the any test an empty extent would give
    // about -2e30 instead of 0.
    float Across() const { return any ? std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) : 0; }
    std::string Text() const {
        if (!any) return "nothing drawn";
        return Fmt("right %.3f .. %.3f, forward %.3f .. %.3f, up %.3f .. %.3f m", lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
};
// Recognised by shape alone, so both constants have to follow the rope the library builds; if they
// drift apart, rope vertices count toward the device's size and the rope pictures lose their
// centring.
bool IsRope(const host::Im3DBatch& b) { return b.vertices.size() == kRopeVertices && b.indices.size() == kRopeIndices; }

// With world false the points stay in the model's frame, which suits the printed sizes; with world
// true they go through each batch's matrix, which suits the cameras.
Extent DeviceExtent(const host::Game& g, bool world) {
    Extent e;
    for (const host::Im3DBatch& b : g.batches) {
        if (!b.rendered || IsRope(b)) continue;
        // Goes through the indices and not the vertices, so a stray vertex that no triangle uses
        // does not enlarge the box.
        for (uint16_t i : b.indices) {
            if (i >= b.vertices.size()) continue;
            const host::Vec3 p = b.vertices[i].pos;
            if (!world) {
                e.Add(p);
                continue;
            }
            // Scales the three axis vectors by the point's coordinates and adds the position. The
            // up vector goes with y, the forward axis here. With unit axes and the position at
            // (10, 0, 0), the point (1, 2, 0) lands at (11, 2, 0).
            const host::RwMatrix& m = b.matrix;
            e.Add({m.pos.x + m.right.x * p.x + m.up.x * p.y + m.at.x * p.z,
                   m.pos.y + m.right.y * p.x + m.up.y * p.y + m.at.y * p.z,
                   m.pos.z + m.right.z * p.x + m.up.z * p.y + m.at.z * p.z});
        }
    }
    return e;
}

struct View {
    const char* name;
    host::Vec3 direction;  // from the target toward the eye
};
// The side view looks a little from ahead, so a part flush with the nose is not hidden
// behind the car's flank.
const View kViews[] = {{"side", {-1.0f, 0.3f, 0.12f}}, {"front", {0.0f, 1.0f, 0.18f}},
                       {"three-quarter", {0.62f, 0.62f, 0.78f}}};

// Places the eye so that a sphere of the given radius around centre fits the vertical field of
// view. The direction may have any length except zero, because it is divided by n.
picture::Camera Frame(host::Vec3 centre, float radius, host::Vec3 direction) {
    picture::Camera c;
    const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Half the field of view and the radius give the distance, with 15% added as margin. At a 90
    // degree field the tangent is 1, so a radius of 2 m puts the eye 2.3 m away.
    const float distance = radius / std::tan(0.5f * c.fovYDegrees * 3.14159265f / 180.0f) * 1.15f;
    c.target = centre;
    c.eye = {centre.x + direction.x / n * distance, centre.y + direction.y / n * distance,
             centre.z + direction.z / n * distance};
    return c;
}

struct Picture {
    std::string file;
    picture::Canvas canvas;
    std::string label;  // on the contact sheet
};

bool MakeDir(const std::string& dir) {
    std::string part;
    // Runs one step past the end so that the last component is created as well. For "a/b" it makes
    // "a" and then "a/b"; a leading slash leaves part empty at first and is skipped.
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!part.empty()) mkdir(part.c_str(), 0755);
        }
        if (i < dir.size()) part.push_back(dir[i]);
    }
    // The results of mkdir are ignored, as it also fails for folders that already exist. What
    // counts is whether the full path is a directory now.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the pictures found and drew.
struct Shots {
    std::vector<Picture> pictures;
    Extent stowed, lowered;
    std::string sceneWarning;
};

// The device in each pose from each view, all framed alike; the extents stowed and lowered.
void DevicePictures(Session& s, const inspect::Options& opt, Shots* shots) {
    // Frame every pose alike: the union of the device in all poses, and the car's nose.
    struct PoseShot {
        const char* name;
        float progress;
    } poses[] = {{"stowed", 0.0f}, {"half", 0.5f}, {"lowered", 1.0f}};
    Extent frameBox;
    for (const PoseShot& pose : poses) {
        Pose(s, pose.progress);
        const Extent w = DeviceExtent(s.g, true);
        for (int i = 0; i < 2; ++i)
            if (w.any) frameBox.Add({i ? w.hi[0] : w.lo[0], i ? w.hi[1] : w.lo[1], i ? w.hi[2] : w.lo[2]});
        if (pose.progress == 0.0f) shots->stowed = DeviceExtent(s.g, false);
        if (pose.progress == 1.0f) shots->lowered = DeviceExtent(s.g, false);
    }
    // A close-up: the device fills most of the view, a hand's width of the car about it.
    const Extent device = frameBox;
    frameBox.Add({device.lo[0] - kCloseUpMargin, device.lo[1] - kCloseUpMargin, device.lo[2] - kCloseUpMargin});
    frameBox.Add({device.hi[0] + kCloseUpMargin, device.hi[1] + kCloseUpMargin, device.hi[2] + kCloseUpMargin});
    const host::Vec3 centre{0.5f * (frameBox.lo[0] + frameBox.hi[0]), 0.5f * (frameBox.lo[1] + frameBox.hi[1]),
                            0.5f * (frameBox.lo[2] + frameBox.hi[2])};
    const float radius = 0.5f * std::sqrt((frameBox.hi[0] - frameBox.lo[0]) * (frameBox.hi[0] - frameBox.lo[0]) +
                                          (frameBox.hi[1] - frameBox.lo[1]) * (frameBox.hi[1] - frameBox.lo[1]) +
                                          (frameBox.hi[2] - frameBox.lo[2]) * (frameBox.hi[2] - frameBox.lo[2]));
    for (const PoseShot& pose : poses) {
        if (!opt.pictures) break;
        Pose(s, pose.progress);
        for (const View& view : kViews) {
            Picture pic{Fmt("device_%s_%s.png", pose.name, view.name), picture::Canvas(kPictureW, kPictureH, kSky),
                        Fmt("%s - %s", pose.name, view.name)};
            picture::DrawScene(pic.canvas, Frame(centre, radius, view.direction), s.g, {{s.police, kPoliceCar}}, centre);
            shots->pictures.push_back(std::move(pic));
        }
    }
    Pose(s, 0.0f);
}

void RopePictures(Session& s, Shots* shots) {
    const host::Vec3 nose = s.g.Position(s.police);
    // The rope: a second car's rear wheel at the lowered arm, snared by the library's
    // own search; then moved 2.4 m on, the rope still under its 4 m rest length, so it
    // sags.
    host::VehicleSpec car;
    car.model = 445;
    car.pos = {0.3f, nose.y + s.spec.col.bboxMax.y + 0.12f - car.col.bboxMin.y, nose.z};
    host::Vehicle* suspect = s.g.AddVehicle(car);
    if (suspect) Pose(s, 1.0f);
    const bool snared = suspect && s.host.Korvex<int32_t>("m_State") == 2;
    if (snared) {
        s.g.SetPosition(suspect, {0.3f, car.pos.y + 2.4f, car.pos.z});
        s.g.ClearDrawRecords();
        s.g.Frame();
        // Framed on the rope: the middle of its one batch (built in world space).
        host::Vec3 mid{0, nose.y + 4.0f, nose.z - 0.4f};
        for (const host::Im3DBatch& b : s.g.batches)
            if (b.rendered && IsRope(b)) {
                const host::Vec3 a = b.vertices.front().pos, z = b.vertices.back().pos;
                mid = {0.5f * (a.x + z.x), 0.5f * (a.y + z.y), 0.5f * (a.z + z.z)};
            }
        for (const View& view : {View{"side", {-1.0f, 0.05f, 0.3f}}, View{"three-quarter", {0.7f, -0.35f, 0.62f}}}) {
            Picture pic{Fmt("rope_%s.png", view.name), picture::Canvas(kPictureW, kPictureH, kSky),
                        Fmt("rope - %s", view.name)};
            picture::DrawScene(pic.canvas, Frame(mid, kRopeFrame, view.direction), s.g,
                               {{s.police, kPoliceCar}, {suspect, kOtherCar}}, mid);
            shots->pictures.push_back(std::move(pic));
        }
    } else if (suspect) {
        shots->sceneWarning = "the rope scene did not snare (no rope pictures)";
    }
}

// Each picture and the contact sheet into outDir.
void WritePictures(const std::string& outDir, const std::vector<Picture>& pictures, FILE* out) {
    if (!MakeDir(outDir)) {
        fprintf(stderr, "inspect: cannot make %s\n", outDir.c_str());
    } else {
        fprintf(out, "\n--- pictures in %s\n", outDir.c_str());
        std::vector<const picture::Canvas*> all;
        std::vector<std::string> labels;
        for (const Picture& p : pictures) {
            labels.push_back(p.label);
            const std::string path = outDir + "/" + p.file;
            fprintf(out, "  %s%s\n", p.file.c_str(), picture::WritePng(path, p.canvas) ? "" : " (not written)");
            all.push_back(&p.canvas);
        }
        const picture::Canvas sheet = picture::ContactSheet(all, 3, {40, 40, 44, 255}, labels);
        fprintf(out, "  contact_sheet.png%s  (rows: stowed, half, lowered; columns: side, front, three-quarter; last: the rope)\n",
               picture::WritePng(outDir + "/contact_sheet.png", sheet) ? "" : " (not written)");
    }
}

// The device's extent stowed and lowered, then every warning.
void PrintExtentAndWarnings(FILE* out, const Inputs& in, const Shots& shots, inspect::LibraryLoad* load) {
    fprintf(out, "\n--- extent in game axes (from the device's origin at the bumper; metres)\n");
    fprintf(out, "  stowed:  %s\n  lowered: %s\n", shots.stowed.Text().c_str(), shots.lowered.Text().c_str());
    if (shots.stowed.any) load->across = std::max(shots.stowed.Across(), shots.lowered.Across());
    std::vector<Warning> warnings = inspect::ModelWarnings(in.file, in.fileRead ? "" : in.fileError, *load);
    if (!shots.sceneWarning.empty()) warnings.push_back({"", shots.sceneWarning});

    fprintf(out, "\n--- warnings (%zu)\n", warnings.size());
    for (const Warning& w : warnings)
        fprintf(out, "  warning: %s%s\n", w.node.empty() ? "" : ("node '" + w.node + "': ").c_str(), w.text.c_str());
}

// ---------------------------------------------------------------------------------------
// [SECTION] The Khronos validator
// ---------------------------------------------------------------------------------------
void RunValidator(const std::string& model, FILE* out) {
    // The environment variable overrides the folder fixed at build time.
    const char* env = getenv("KORVEX_TOOLS");
    const std::string tools = env ? env : KORVEX_TOOLS_DIR;
    const std::string script = tools + "/validate_gltf.js";
    struct stat st;
    // Node.js, the script and the installed package must all be there. If one is missing the
    // report says so and the run continues, with no effect on the exit code.
    if (system("command -v node >/dev/null 2>&1") != 0 || stat(script.c_str(), &st) != 0 ||
        stat((tools + "/node_modules/gltf-validator").c_str(), &st) != 0) {
        fprintf(out, "\n--- Khronos glTF validator: not run (needs Node.js and tools/node_modules; ./korvex test installs them)\n");
        return;
    }
    fprintf(out, "\n--- Khronos glTF validator\n");
    std::string quoted = "'";
    // Inside single quotes the shell treats all characters as plain except the quote itself, so a
    // quote closes the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
    for (char c : model) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* p = popen(("node '" + script + "' " + quoted + " 2>&1").c_str(), "r");
    if (!p) return;
    char line[2048];
    const std::string prefix = model + ": ";
    // A line longer than the buffer arrives in pieces, each printed with its own indent. Error
    // output is merged into the same pipe, so failures of the script show up here too.
    while (fgets(line, sizeof line, p)) {
        std::string text = line;
        if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
        fprintf(out, "  %s", text.c_str());
    }
    pclose(p);
}

}  // namespace

namespace inspect {

// ---------------------------------------------------------------------------------------
// [SECTION] Inspect
// ---------------------------------------------------------------------------------------
int Inspect(const Options& opt, FILE* out) {
    Inputs in;
    if (!ReadInputs(opt, &in)) return 2;
    Session s;
    inspect::LibraryLoad load = LoadInHost(s, opt, in, out);
    const std::vector<GlbMesh>& meshes = Meshes(s);
    PrintParts(out, in.fileRead ? in.file : inspect::GltfFile(), load);
    Shots shots;
    if (load.loaded && !meshes.empty()) {
        DevicePictures(s, opt, &shots);
        if (opt.pictures) RopePictures(s, &shots);
    }
    PrintExtentAndWarnings(out, in, shots, &load);
    if (!shots.pictures.empty()) WritePictures(opt.out.empty() ? KORVEX_INSPECT_OUT : opt.out, shots.pictures, out);
    if (opt.validator) RunValidator(opt.model, out);
    if (!load.loaded) {
        fprintf(out, "\ninspect: the library did not load %s\n", opt.model.c_str());
        return 1;
    }
    return 0;
}

}  // namespace inspect
