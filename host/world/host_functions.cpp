// The game's functions the mod calls through its pointers and bindings, as our host
// gives them: each answers as the game would and records what the mod handed it (the
// records are the Game's, host.h), or refuses as the test's faults say.
//
//   Game::InstallFunctions -> RegisterHostFunctions -> one loader symbol per function
//   Game::Reset -> ResetVehicleVtable; Game::AddVehicle -> VehicleVtable
#include "world/host_functions.h"

#include <cstring>

#include "aml/aml_host.h"
#include "world/host.h"

namespace host {

namespace {

Game* G() { return &Game::Get(); }

// Success is reported as the address of a static byte: non-null, but with nothing behind it to
// read. The batch is stored even when the transform is refused, with accepted false, so a test can
// see what was attempted.
void* Im3DTransform(ImVertex* vertices, uint32_t count, RwMatrix* ltm, uint32_t flags) {
    Game& g = *G();
    static char accepted;
    if (!g.recordDraws) return g.faults.transform ? nullptr : &accepted;
    Im3DBatch batch;
    // The vertices are copied, so the record does not change when the caller reuses its buffer for
    // the next batch.
    if (vertices && count) batch.vertices.assign(vertices, vertices + count);
    if (ltm) batch.matrix = *ltm;
    batch.flags = flags;
    batch.accepted = !g.faults.transform;
    batch.raster = g.currentRaster;
    g.batches.push_back(std::move(batch));
    // The batch is pushed first, so size() - 1 is its own index. RwCall keeps an index because a
    // pointer would dangle when the vector grows.
    g.rwCalls.push_back({RwCallKind::Transform, 0, 0, g.batches.size() - 1});
    return g.batches.back().accepted ? &accepted : nullptr;
}

int Im3DRenderIndexedPrimitive(int primType, uint16_t* indices, int32_t count) {
    Game& g = *G();
    if (!g.recordDraws) return 1;
    // A render with no transform before it gets a blank batch, so the call is still recorded. That
    // batch has no vertices, and each index then counts as out of range.
    if (g.batches.empty()) g.batches.emplace_back();
    Im3DBatch& batch = g.batches.back();
    batch.rendered = true;
    batch.primType = primType;
    // A second render on the same batch replaces these indices, while rwCalls keeps an entry for
    // both calls.
    if (indices && count > 0) batch.indices.assign(indices, indices + count);
    for (uint16_t i : batch.indices)
        if (i >= batch.vertices.size()) g.indexOutOfRange++;
    g.rwCalls.push_back({RwCallKind::RenderIndexed, 0, 0, g.batches.size() - 1});
    return 1;
}

int Im3DEnd() {
    Game& g = *G();
    if (!g.recordDraws) return 1;
    if (!g.batches.empty()) g.batches.back().ended = true;
    g.rwCalls.push_back({RwCallKind::End, 0, 0, g.batches.empty() ? 0 : g.batches.size() - 1});
    return 1;
}

int RenderStateSet(int state, void* value) {
    Game& g = *G();
    // State 1 is the texture raster. It is tracked before the recordDraws test so that the current
    // raster is right when recording is switched back on.
    if (state == 1) g.currentRaster = value;
    if (!g.recordDraws) return 1;
    g.rwCalls.push_back({RwCallKind::RenderState, state, reinterpret_cast<uintptr_t>(value), 0});
    return 1;
}

// A raster the host would refuse: more pixels than any texture the game makes.
constexpr int64_t kMaxRasterPixels = 16 * 1024 * 1024;

void* RasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags) {
    Game& g = *G();
    // Counted before the checks, so refused attempts are included.
    g.rasterCreates++;
    // The product is taken in 64 bits, since 65536 by 65536 would overflow int32_t. The limit
    // itself passes: 4096 by 4096 is exactly 16 * 1024 * 1024.
    if (g.faults.rasterCreate || width <= 0 || height <= 0 ||
        int64_t(width) * height > kMaxRasterPixels)
        return nullptr;
    // The one-byte allocation serves as a unique handle and map key; the pixels live in the
    // RasterInfo. RasterDestroy or ReleaseRenderWare frees it.
    void* token = new char[1];
    RasterInfo& info = g.rasters[token];
    info.width = width;
    info.height = height;
    info.depth = depth;
    info.flags = flags;
    // Four bytes are kept per pixel whatever the depth, so a 64 by 64 raster has 16384.
    info.pixels.assign(size_t(width) * height * 4, 0xCD);  // a new raster's content is garbage
    return token;
}

uint8_t* RasterLock(void* raster, uint8_t level, int32_t lockMode) {
    Game& g = *G();
    RasterInfo* info = g.Raster(raster);
    // Only level 0 exists here, and the lock mode must have its lowest bit set. The pointer
    // returned below lasts until the raster is destroyed, since the pixel buffer is not resized
    // after creation.
    if (!info || g.faults.rasterLock || level != 0 || !(lockMode & 1)) return nullptr;
    info->locked = true;
    return info->pixels.data();
}

void* RasterUnlock(void* raster) {
    if (RasterInfo* info = G()->Raster(raster)) info->locked = false;
    return raster;
}

int RasterDestroy(void* raster) {
    Game& g = *G();
    auto it = g.rasters.find(raster);
    if (it == g.rasters.end()) {
        g.badDestroys++;
        return 0;
    }
    g.rasters.erase(it);
    delete[] static_cast<char*>(raster);
    return 1;
}

Texture* TextureCreate(void* raster) {
    Game& g = *G();
    if (g.faults.textureCreate || !raster) return nullptr;
    Texture* t = new Texture();
    memset(t, 0, sizeof *t);
    t->raster = raster;
    g.textures.push_back(t);
    return t;
}

// The pointer is compared with the live list before it is read, so an unknown or already destroyed
// texture is counted and not dereferenced.
int TextureDestroy(Texture* texture) {
    Game& g = *G();
    for (size_t i = 0; i < g.textures.size(); i++) {
        if (g.textures[i] != texture) continue;
        g.textures.erase(g.textures.begin() + i);
        if (texture->raster) RasterDestroy(texture->raster);  // a texture owns its raster
        delete texture;
        return 1;
    }
    g.badDestroys++;
    return 0;
}

Texture* TextureSetName(Texture* texture, const char* name) {
    if (!texture) return nullptr;
    memset(texture->name, 0, sizeof texture->name);
    // The array was just zeroed and its last byte is left out of the copy, so a name that is too
    // long is cut and still ends in a zero.
    if (name) strncpy(texture->name, name, sizeof texture->name - 1);
    return texture;
}

// A miss and real ground at height 0 both return 0; only *found tells them apart. The probe is
// counted either way.
float FindGroundZFor3DCoord(float x, float y, float z, bool* found, void** entity) {
    Game& g = *G();
    g.groundProbes++;
    float ground = 0;
    bool hit = g.GroundAt(x, y, z, &ground);
    if (found) *found = hit;
    if (entity) *entity = nullptr;
    return hit ? ground : 0.0f;
}

float FindGroundZForCoord(float x, float y) {
    float ground = 0;
    // The search starts from height 1000, and this variant does not add to groundProbes.
    return G()->GroundAt(x, y, 1000.0f, &ground) ? ground : 0.0f;
}

void RenderLineWithClipping(float, float, float, float, float, float, uint32_t, uint32_t) {}

ColModel* GetColModel(void* entity) {
    Game& g = *G();
    // The slot is checked before Extra, which would otherwise answer with slot 0's collision model
    // for an entity outside the pool.
    int slot = g.SlotOf(static_cast<Vehicle*>(entity));
    if (slot < 0) return nullptr;
    VehicleExtra& extra = g.Extra(static_cast<Vehicle*>(entity));
    return extra.hasColModel ? &extra.col : nullptr;
}

void ApplyMoveForce(void* self, Vec3 force) {
    Game& g = *G();
    Vehicle* v = static_cast<Vehicle*>(self);
    // The force is recorded before the pool check, so a call on something that is not a pool
    // vehicle still shows up in forces but changes no speed.
    if (g.recordDraws) g.forces.push_back({v, force});
    if (g.SlotOf(v) < 0) return;
    float mass = g.Extra(v).mass;
    // The force acts as an impulse, with no time step: 3000 on a mass of 1500 adds 2 to the speed.
    v->moveSpeed.x += force.x / mass;
    v->moveSpeed.y += force.y / mass;
    v->moveSpeed.z += force.z / mass;
}

void DrawSprite(Sprite2d* self, float x, float y, float w, float h, const Rgba& colour) {
    G()->sprites.push_back({self ? self->texture : nullptr, x, y, w, h, colour});
}
// The game's destructor releases the sprite's texture, as CSprite2d::Delete does.
void SpriteDtor(Sprite2d* self) {
    G()->spriteDtors++;
    if (self && self->texture) {
        TextureDestroy(self->texture);
        // Cleared so that a second destructor call on the same sprite does not destroy the texture
        // again.
        self->texture = nullptr;
    }
}

uint32_t ScreenGetWidth() { return G()->ScreenW(); }
uint32_t ScreenGetHeight() { return G()->ScreenH(); }

void BurstTyre(Vehicle* self, uint8_t wheel, bool flag) {
    // Wheels past 3 lie outside the status bytes and are recorded with status 0. The burst is only
    // noted; the wheel's status is not changed.
    uint8_t status = wheel < 4 ? self->wheelStatus[wheel] : 0;
    G()->bursts.push_back({self, wheel, flag, status});
}

// Any other virtual call on a vehicle is a fault of the caller.
void UnexpectedVirtual(Vehicle*) { G()->unexpectedVirtualCalls++; }

void* g_vehicleVtable[64];

template <typename F>
uintptr_t Addr(F f) {
    return reinterpret_cast<uintptr_t>(f);
}

}  // namespace

// Only a name and an integer address are passed on, so the compiler cannot check the signatures.
// Each function's parameters must match those encoded in its symbol, such as "ffffffjj" for six
// floats and two unsigned ints.
void RegisterHostFunctions() {
    const struct {
        const char* symbol;
        uintptr_t address;
    } functions[] = {
        {"_Z28RwIm3DRenderIndexedPrimitive15RwPrimitiveTypePti", Addr(&Im3DRenderIndexedPrimitive)},
        {"_Z15RwIm3DTransformP18RxObjSpace3DVertexjP11RwMatrixTagj", Addr(&Im3DTransform)},
        {"_Z9RwIm3DEndv", Addr(&Im3DEnd)},
        {"_Z16RwRenderStateSet13RwRenderStatePv", Addr(&RenderStateSet)},
        {"_Z14RwRasterCreateiiii", Addr(&RasterCreate)},
        {"_Z12RwRasterLockP8RwRasterhi", Addr(&RasterLock)},
        {"_Z14RwRasterUnlockP8RwRaster", Addr(&RasterUnlock)},
        {"_Z15RwRasterDestroyP8RwRaster", Addr(&RasterDestroy)},
        {"_Z15RwTextureCreateP8RwRaster", Addr(&TextureCreate)},
        {"_Z16RwTextureDestroyP9RwTexture", Addr(&TextureDestroy)},
        {"_Z16RwTextureSetNameP9RwTexturePKc", Addr(&TextureSetName)},
        {"_ZN6CWorld21FindGroundZFor3DCoordEfffPbPP7CEntity", Addr(&FindGroundZFor3DCoord)},
        {"_ZN6CWorld19FindGroundZForCoordEff", Addr(&FindGroundZForCoord)},
        {"_ZN6CLines22RenderLineWithClippingEffffffjj", Addr(&RenderLineWithClipping)},
        {"_ZN7CEntity11GetColModelEv", Addr(&GetColModel)},
        {"_ZN9CPhysical14ApplyMoveForceE7CVector", Addr(&ApplyMoveForce)},
        {"_ZN9CSprite2d4DrawEffffRK5CRGBA", Addr(&DrawSprite)},
        {"_ZN9CSprite2dD2Ev", Addr(&SpriteDtor)},
        {"_Z17OS_ScreenGetWidthv", Addr(&ScreenGetWidth)},
        {"_Z18OS_ScreenGetHeightv", Addr(&ScreenGetHeight)},
    };
    for (const auto& f : functions) aml_host::AddSymbol(f.symbol, f.address);
}

void ResetVehicleVtable() {
    // The whole table is filled first and the tyre burst slot is overwritten after; the other
    // order would lose it.
    for (int i = 0; i < 64; i++) g_vehicleVtable[i] = reinterpret_cast<void*>(&UnexpectedVirtual);
    g_vehicleVtable[kTyreBurstSlot] = reinterpret_cast<void*>(&BurstTyre);
}

// The vehicles share this one table, and its address does not change, so a reset also applies to
// vehicles that already hold it.
void** VehicleVtable() { return g_vehicleVtable; }

}  // namespace host
