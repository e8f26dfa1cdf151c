/*
 * Turns ground triangles and box obstacles into a tiled Detour mesh, and saves, loads, queries and
 * fingerprints it. Build turns the triangles upwards, splits the area into a grid of tiles, runs
 * Recast on them in several threads and then adds the results to the mesh from the calling thread.
 * Load reaches the same state from saved bytes, checking each tile before Detour sees it. Both
 * begin with Clear and set up the mesh through InitMesh before the query, and a failure in either
 * leaves the object empty with a reason in `why`.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/core/Stop.h"

namespace engine {

namespace {

// Put writes numbers in the machine's own byte order, so on a little-endian machine the saved data
// begins with the letters M, N, G, D.
constexpr uint32_t kFormatMagic = 0x44474e4d;  // "DGNM"
// Load refuses any other version, and NavGeometryHash mixes this number in, so raising it both
// rejects old data and changes every hash.
constexpr uint32_t kFormatVersion = 1;
// Pack sets this flag on walkable polygons and the query filter asks for it, so the two must use
// the same bit.
constexpr unsigned short kWalkableFlag = 1;
// The size of the query's node pool, which bounds how much of the mesh one search can explore.
constexpr int kMaxNodes = 4096;
// Counts every cell of the tile grid, 16,384 at most, including those that turn out to hold no
// ground.
constexpr int kMaxBuildTiles = 1 << 14;  // the level needs under 1,000

// Recast's buffers, freed however the build of a tile ends.
struct TileBuffers {
    // Each pointer is null until its stage allocates it, and Recast's free functions accept null,
    // so a return from any stage frees just what exists.
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~TileBuffers() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

// An obstacle's footprint: the convex hull of its corners seen from above, with the
// heights it spans.
struct Footprint {
    // Every corner gets minY as its height; the marking step reads only x and z from here and
    // takes the height range separately.
    std::vector<float> verts;  // x, y, z triples
    float minY = 0, maxY = 0;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

// Twice the signed area of the triangle o, a, b in the xz plane. With o at (0, 0), a at (1, 0) and
// b at (0, 1) it is 1; swapping a and b gives -1, and points on one line give 0.
float Cross2(const glm::vec3& o, const glm::vec3& a, const glm::vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

Footprint FootprintOf(const NavBox& box) {
    std::vector<glm::vec3> corners;
    // The three low bits of `i` pick the sign on each axis: i = 5, binary 101, gives +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        glm::vec3 local((i & 1) ? box.halfExtents.x : -box.halfExtents.x,
                        (i & 2) ? box.halfExtents.y : -box.halfExtents.y,
                        (i & 4) ? box.halfExtents.z : -box.halfExtents.z);
        corners.push_back(box.center + box.rotation * local);
    }
    Footprint f;
    f.minY = f.maxY = corners[0].y;
    // Heights are taken from all eight corners before the hull drops some of them, so a tilted box
    // keeps its full vertical span.
    for (auto& c : corners) {
        f.minY = std::min(f.minY, c.y);
        f.maxY = std::max(f.maxY, c.y);
    }
    // Monotone chain hull in the xz plane.
    std::sort(corners.begin(), corners.end(), [](const glm::vec3& a, const glm::vec3& b) {
        return a.x < b.x || (a.x == b.x && a.z < b.z);
    });
    // Two passes over eight corners never need more than sixteen slots.
    std::vector<glm::vec3> hull(16);
    size_t k = 0;
    // The first pass builds one side of the hull from the lowest x to the highest. Popping on zero
    // as well as on negative turns also drops corners that lie on a line or coincide, as the top
    // and bottom corners of an upright box do.
    for (size_t i = 0; i < corners.size(); ++i) {
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], corners[i]) <= 0) --k;
        hull[k++] = corners[i];
    }
    // The second pass walks back along the other side, starting from the last corner but one
    // because the first pass ended on the last. `t` stops it from popping the end of the first
    // side.
    for (size_t i = corners.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross2(hull[k - 2], hull[k - 1], corners[i - 1]) <= 0) --k;
        hull[k++] = corners[i - 1];
    }
    // The walk back ends on the starting corner, so the repeated last point is dropped. An upright
    // box comes down to four points.
    hull.resize(k > 1 ? k - 1 : k);
    f.minX = f.maxX = hull[0].x;
    f.minZ = f.maxZ = hull[0].z;
    for (auto& h : hull) {
        f.verts.insert(f.verts.end(), {h.x, f.minY, h.z});
        f.minX = std::min(f.minX, h.x);
        f.maxX = std::max(f.maxX, h.x);
        f.minZ = std::min(f.minZ, h.z);
        f.maxZ = std::max(f.maxZ, h.z);
    }
    return f;
}

// Rounds up: 5 gives 3 and 8 gives 3, while 1 gives 0. The result is the number of bits needed to
// number `v` things.
int Log2(int v) {
    int r = 0;
    while ((1 << r) < v) ++r;
    return r;
}

// One tile's share of the build: the ground triangles that reach into it.
struct TileJob {
    // The tile's place in the grid; `y` counts along the world's z axis.
    int x = 0, y = 0;
    float bmin[3], bmax[3];  // the tile proper, without its border
    std::vector<int> triangles;
};

// Runs the Recast stages for one tile at a time. The triangle lists and the packed result are
// scratch members reused from tile to tile, so each thread needs a builder of its own. The
// geometry and settings are held by reference and must outlive it.
class TileBuilder {
  public:
    TileBuilder(const NavGeometry& g, const NavBuildSettings& s, const float* bmin,
                const float* bmax)
        : g_(g), s_(s) {
        std::memcpy(bmin_, bmin, sizeof bmin_);
        std::memcpy(bmax_, bmax, sizeof bmax_);
        for (auto& box : g.boxes) footprints_.push_back(FootprintOf(box));
        // Each rounding errs towards caution: height and radius go up, climb goes down. A height
        // of 2 over cells of 0.3 is 6.67 and becomes 7, while a climb of 0.5 over cells of 0.2 is
        // 2.5 and becomes 2.
        walkableHeight_ = int(std::ceil(s.agentHeight / s.cellHeight));
        walkableClimb_ = int(std::floor(s.agentMaxClimb / s.cellHeight));
        walkableRadius_ = int(std::ceil(s.agentRadius / s.cellSize));
        // The border covers the erosion by the agent's radius plus three spare cells.
        // NavMesh::Build repeats this sum when it hands out triangles, so the two must change
        // together.
        border_ = walkableRadius_ + 3;
    }

    // The tile's Detour data (dtAlloc'd), or null when nothing in it is walkable (or, with
    // `why` set, when the build failed).
    unsigned char* Build(const TileJob& job, int* size, int* polys, std::string* why) {
        // Passing false turns off Recast's logging and timers.
        rcContext ctx(false);
        const rcConfig cfg = Config(job);
        TileBuffers b;
        // Each stage returns null on success or a fixed text on failure, and the next runs only
        // after a success. A tile without contours leaves `b.polys` null, so it skips Pack and
        // ends as empty, not as failed.
        const char* failure = Walkable(ctx, cfg, job, b);
        if (!failure) failure = Polygons(ctx, cfg, b);
        if (!failure && b.polys && b.polys->npolys > 0) failure = Pack(job, cfg, b, size);
        if (failure) {
            if (why) *why = failure;
            return nullptr;
        }
        if (!packed_) return nullptr;
        *polys = b.polys->npolys;
        // The caller takes over the data. Clearing the member matters because the builder is
        // reused: otherwise a following empty tile would return this tile's data again.
        unsigned char* data = packed_;
        packed_ = nullptr;
        return data;
    }

  private:
    rcConfig Config(const TileJob& job) const {
        rcConfig cfg{};
        cfg.cs = s_.cellSize;
        cfg.ch = s_.cellHeight;
        cfg.walkableSlopeAngle = s_.agentMaxSlope;
        cfg.walkableHeight = walkableHeight_;
        cfg.walkableClimb = walkableClimb_;
        cfg.walkableRadius = walkableRadius_;
        // Recast wants this in cells: a longest edge of 12 units over cells of 0.3 becomes 40.
        cfg.maxEdgeLen = int(s_.edgeMaxLength / s_.cellSize);
        cfg.maxSimplificationError = s_.edgeMaxError;
        // The settings give the side of a square region in cells and Recast wants its area, so a
        // size of 8 becomes 64 cells.
        cfg.minRegionArea = int(s_.regionMinSize * s_.regionMinSize);
        cfg.mergeRegionArea = int(s_.regionMergeSize * s_.regionMergeSize);
        // Six is also the most corners a Detour polygon can hold.
        cfg.maxVertsPerPoly = 6;
        cfg.tileSize = s_.tileSize;
        cfg.borderSize = border_;
        // The border is added on both sides: 64 cells with a border of 5 make a field 74 cells
        // wide.
        cfg.width = cfg.tileSize + cfg.borderSize * 2;
        cfg.height = cfg.tileSize + cfg.borderSize * 2;
        cfg.detailSampleDist =
            s_.detailSampleDistance < 0.9f ? 0 : s_.cellSize * s_.detailSampleDistance;
        cfg.detailSampleMaxError = s_.cellHeight * s_.detailSampleMaxError;
        // The tile with a border of cells around it, so its edges match its neighbours'.
        rcVcopy(cfg.bmin, job.bmin);
        rcVcopy(cfg.bmax, job.bmax);
        // The vertical range comes from the whole mesh, so every tile measures its height steps
        // from the same floor.
        cfg.bmin[1] = bmin_[1];
        cfg.bmax[1] = bmax_[1];
        // The box grows by exactly the cells added to width and height, which keeps the grid
        // aligned with the tile.
        cfg.bmin[0] -= cfg.borderSize * cfg.cs;
        cfg.bmin[2] -= cfg.borderSize * cfg.cs;
        cfg.bmax[0] += cfg.borderSize * cfg.cs;
        cfg.bmax[2] += cfg.borderSize * cfg.cs;
        return cfg;
    }

    // The ground's walkable cells, with the obstacles cut out and an agent's radius kept
    // from every edge.
    const char* Walkable(rcContext& ctx, const rcConfig& cfg, const TileJob& job, TileBuffers& b) {
        b.solid = rcAllocHeightfield();
        if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin,
                                             cfg.bmax, cfg.cs, cfg.ch))
            return "out of memory for a heightfield";
        // Recast reads the vertices as one flat run of floats, which relies on glm::vec3 being
        // three packed floats. There must be at least one vertex.
        const float* verts = &g_.vertices[0].x;
        const int nverts = int(g_.vertices.size());
        // Zero is Recast's unwalkable area. Marking raises only the triangles within the slope
        // limit, so steep ones are still rasterized as solid but cannot be walked on.
        areas_.assign(job.triangles.size(), 0);
        tris_.clear();
        for (int t : job.triangles)
            for (int k = 0; k < 3; ++k) tris_.push_back(g_.triangles[t * 3 + k]);
        const int ntris = int(job.triangles.size());
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris_.data(), ntris,
                                areas_.data());
        if (!rcRasterizeTriangles(&ctx, verts, nverts, tris_.data(), areas_.data(), ntris, *b.solid,
                                  cfg.walkableClimb))
            return "could not rasterize the ground";
        // The order matters: the first filter makes low steps walkable, and the two after it can
        // then strike out spans at ledges or without headroom, including ones just allowed.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

        b.compact = rcAllocCompactHeightfield();
        if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                     *b.solid, *b.compact))
            return "could not build a compact heightfield";
        // The compact field now holds what later stages need, so the larger one is released early.
        // The pointer is cleared so that the destructor of TileBuffers does not free it twice.
        rcFreeHeightField(b.solid);
        b.solid = nullptr;

        // Obstacles are cut out before the erosion, so paths keep an agent's radius from them.
        for (auto& f : footprints_) {
            // Footprints wholly outside this tile are skipped. The bounds include the border, so
            // an obstacle just past the edge still counts and erodes the same way in both
            // neighbours.
            if (f.maxX < cfg.bmin[0] || f.minX > cfg.bmax[0] || f.maxZ < cfg.bmin[2] ||
                f.minZ > cfg.bmax[2])
                continue;
            // Only cells whose floor lies between the footprint's lowest and highest point are
            // cut, so ground well below a raised box stays walkable.
            rcMarkConvexPolyArea(&ctx, f.verts.data(), int(f.verts.size() / 3), f.minY, f.maxY,
                                 RC_NULL_AREA, *b.compact);
        }
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact))
            return "could not erode the walkable area";
        return nullptr;
    }

    // Regions, their outlines and the polygons, with a detail mesh for heights.
    static const char* Polygons(rcContext& ctx, const rcConfig& cfg, TileBuffers& b) {
        // The regions are grown from this distance field, so it has to come first. The border size
        // passed on keeps border cells out of the regions, and with that out of the polygons.
        if (!rcBuildDistanceField(&ctx, *b.compact)) return "could not build the distance field";
        if (!rcBuildRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea,
                            cfg.mergeRegionArea))
            return "could not build regions";
        b.contours = rcAllocContourSet();
        if (!b.contours || !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError,
                                            cfg.maxEdgeLen, *b.contours))
            return "could not build contours";
        if (b.contours->nconts == 0) return nullptr;  // nothing walkable here
        b.polys = rcAllocPolyMesh();
        if (!b.polys || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys))
            return "could not build polygons";
        b.detail = rcAllocPolyMeshDetail();
        if (!b.detail || !rcBuildPolyMeshDetail(&ctx, *b.polys, *b.compact, cfg.detailSampleDist,
                                                cfg.detailSampleMaxError, *b.detail))
            return "could not build the detail mesh";
        // Detour stores vertex indices in 16 bits, so the limit is caught here with a reason of
        // its own.
        if (b.polys->nverts >= 0xffff) return "a tile has too many vertices";
        return nullptr;
    }

    // Detour's tile data, into packed_.
    const char* Pack(const TileJob& job, const rcConfig& cfg, TileBuffers& b, int* size) {
        // The query filter looks at flags, not areas, so a polygon left at 0 here would never be
        // found.
        for (int i = 0; i < b.polys->npolys; ++i)
            b.polys->flags[i] = b.polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
        dtNavMeshCreateParams p{};
        p.verts = b.polys->verts;
        p.vertCount = b.polys->nverts;
        p.polys = b.polys->polys;
        p.polyAreas = b.polys->areas;
        p.polyFlags = b.polys->flags;
        p.polyCount = b.polys->npolys;
        p.nvp = b.polys->nvp;
        p.detailMeshes = b.detail->meshes;
        p.detailVerts = b.detail->verts;
        p.detailVertsCount = b.detail->nverts;
        p.detailTris = b.detail->tris;
        p.detailTriCount = b.detail->ntris;
        // The agent's sizes go in as world units, unlike the cell counts used in Config.
        p.walkableHeight = s_.agentHeight;
        p.walkableRadius = s_.agentRadius;
        p.walkableClimb = s_.agentMaxClimb;
        p.tileX = job.x;
        p.tileY = job.y;
        p.tileLayer = 0;
        // Recast has already taken the border off the polygon mesh's bounds, so these are the
        // bounds of the tile proper.
        rcVcopy(p.bmin, b.polys->bmin);
        rcVcopy(p.bmax, b.polys->bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        // The bounding-volume tree lets queries find nearby polygons without testing all those in
        // the tile.
        p.buildBvTree = true;
        if (!dtCreateNavMeshData(&p, &packed_, size)) return "could not pack a tile";
        return nullptr;
    }

    const NavGeometry& g_;
    const NavBuildSettings& s_;
    float bmin_[3], bmax_[3];
    std::vector<Footprint> footprints_;
    std::vector<int> tris_;
    std::vector<unsigned char> areas_;
    int walkableHeight_, walkableClimb_, walkableRadius_, border_;
    unsigned char* packed_ = nullptr;
};

// Ground triangles facing down are turned over: the ground is walked on from above.
NavGeometry Upright(const NavGeometry& g) {
    // Works on a copy, since the caller's geometry is const. Indices left over after the last full
    // triple are not touched.
    NavGeometry out = g;
    for (size_t t = 0; t + 2 < out.triangles.size(); t += 3) {
        glm::vec3 a = out.vertices[out.triangles[t]], b = out.vertices[out.triangles[t + 1]],
                  c = out.vertices[out.triangles[t + 2]];
        glm::vec3 e0 = b - a, e1 = c - a;
        // The vertical part of the triangle's normal. Corners (0,0,0), (1,0,0), (0,0,1) give -1,
        // so the last two are swapped and the normal points up. Without this the slope test would
        // treat such ground as unwalkable. A vertical triangle gives 0 and is left as it is.
        float ny = e0.z * e1.x - e0.x * e1.z;
        if (ny < 0) std::swap(out.triangles[t + 1], out.triangles[t + 2]);
    }
    return out;
}

// Appends the raw bytes of `v`, so it suits only plain values without pointers, in the machine's
// own byte order.
template <class T>
void Put(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

// The counterpart of Put. `at` must not be past the end, or the subtraction would wrap; it moves
// only after a successful read, which keeps it in range. On failure both `at` and `*v` stay
// unchanged.
template <class T>
bool Take(const std::vector<uint8_t>& in, size_t& at, T* v) {
    if (in.size() - at < sizeof(T)) return false;
    std::memcpy(v, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

// Rounds up to a multiple of four, as Detour pads the sections of a tile: 5 becomes 8, and 8 stays
// 8.
int Align4(int x) {
    return (x + 3) & ~3;
}

// Detour trusts a tile's contents: every index it follows (polygon corners, neighbours,
// detail triangles, bounding-volume leaves) must point inside the tile, and every number be
// finite. The tiles this game writes have no off-mesh connections.
bool TileContentsSound(const unsigned char* data, const dtMeshHeader& h) {
    size_t at = size_t(Align4(sizeof(dtMeshHeader)));
    // Returns the start of the current section and steps past its padding. The calls below must
    // follow the order in which Detour lays out a tile, since nothing else marks where a section
    // begins.
    auto next = [&](size_t bytes) {
        const unsigned char* p = data + at;
        at += size_t(Align4(int(bytes)));
        return p;
    };
    // Copies a section out (the tile's bytes need not be aligned for its structs).
    auto take = [&](auto& v, size_t bytes) {
        const unsigned char* p = next(bytes);
        if (!v.empty()) std::memcpy(v.data(), p, v.size() * sizeof(v[0]));
    };
    std::vector<float> verts(size_t(h.vertCount) * 3);
    take(verts, sizeof(float) * 3 * h.vertCount);
    // The comparison is written in the negative because NaN fails every comparison, so it is
    // refused along with large values.
    for (float v : verts)
        if (!(std::abs(v) <= 1e7f)) return false;  // finite, and far from overflowing squared
    std::vector<dtPoly> polys(size_t(h.polyCount));
    take(polys, sizeof(dtPoly) * h.polyCount);
    next(sizeof(dtLink) * h.maxLinkCount);  // links are made by Detour as tiles join
    std::vector<dtPolyDetail> details(size_t(h.detailMeshCount));
    take(details, sizeof(dtPolyDetail) * h.detailMeshCount);
    std::vector<float> detailVerts(size_t(h.detailVertCount) * 3);
    take(detailVerts, sizeof(float) * 3 * h.detailVertCount);
    for (float v : detailVerts)
        if (!(std::abs(v) <= 1e7f)) return false;  // finite, and far from overflowing squared
    // Four bytes for each detail triangle: three corner indices and a byte of edge flags. Bytes
    // need no alignment, so they are read in place.
    const unsigned char* tris = next(4 * size_t(h.detailTriCount));
    std::vector<dtBVNode> nodes(size_t(h.bvNodeCount));
    take(nodes, sizeof(dtBVNode) * h.bvNodeCount);
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return false;
    // Details are looked up by polygon number, so there must be one for each polygon.
    if (h.detailMeshCount < h.polyCount) return false;
    for (float v : {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2],
                    h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor})
        if (!(std::abs(v) <= 1e7f)) return false;  // finite, and far from overflowing squared
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[size_t(i)];
        if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 ||
            p.vertCount > DT_VERTS_PER_POLYGON)
            return false;
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return false;
            // Zero means no neighbour and other inner values are the polygon's number plus one. In
            // a tile of 10 polygons the value 10 names the last, so only values above the count
            // are refused.
            const unsigned short nei = p.neis[k];
            if (nei & DT_EXT_LINK) {
                // An edge on the tile's rim holds the side it faces in its low byte instead of a
                // polygon number.
                const int side = nei & 0xff;
                if (side > 7 && side != 0xff) return false;
                if ((nei & 0x7f00) != 0) return false;
            } else if (nei > h.polyCount) {
                return false;
            }
        }
        const dtPolyDetail& d = details[size_t(i)];
        // The sums are made in 64 bits, so a base near the top of the 32-bit range cannot wrap
        // round to a small number.
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return false;
        // Detour's nearest point walks the detail triangles' outer edges and assumes it meets
        // one: a polygon needs triangles, and one of their edges marked as its boundary.
        bool boundary = false;
        for (int t = 0; t < d.triCount; ++t) {
            // Indices below the polygon's corner count mean its own corners, and those above count
            // into its detail vertices. With 4 corners and 2 detail vertices, 0 to 5 are valid.
            const unsigned char* tri = tris + (size_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) return false;
            // Each edge has two bits of flags, so 0x15, binary 010101, tests the lowest bit of all
            // three at once.
            boundary |= (tri[3] & 0x15) != 0;  // DT_DETAIL_EDGE_BOUNDARY on any of its edges
        }
        if (!boundary) return false;
    }
    // A leaf holds a polygon number, and an inner node holds a negative count of nodes to skip.
    for (const dtBVNode& n : nodes)
        if (n.i >= h.polyCount || n.i < -h.bvNodeCount) return false;
    return true;
}

// Detour trusts a tile's counts; a tile whose counts do not add up to its size, or that holds
// more polygons than the mesh's references can name, is refused.
bool TileLooksSound(const unsigned char* data, int size, int maxPolys) {
    if (size < int(sizeof(dtMeshHeader))) return false;
    dtMeshHeader h;
    // The header is copied out because the bytes may lie at an address not aligned for the struct.
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    // Every count is checked for sign and size before it is used in the sums below.
    const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 24)) return false;
    int64_t expected = Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * h.vertCount) +
                       Align4(sizeof(dtPoly) * h.polyCount) +
                       Align4(sizeof(dtLink) * h.maxLinkCount) +
                       Align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                       Align4(sizeof(float) * 3 * h.detailVertCount) +
                       Align4(4 * h.detailTriCount) + Align4(sizeof(dtBVNode) * h.bvNodeCount) +
                       Align4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    // The contents come last, because TileContentsSound steps through the sections using these
    // counts.
    return expected == size && h.polyCount <= maxPolys && TileContentsSound(data, h);
}

}  // namespace

// Corners are not shared between triangles: each call adds three vertices, so the second triangle
// gets indices 3, 4 and 5.
void NavGeometry::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    int base = int(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {
    // Only polygons carrying this flag can be found through the filter.
    filter_->setIncludeFlags(kWalkableFlag);
}

NavMesh::~NavMesh() {
    Clear();
}

// The query goes first because it points into the mesh. Freeing the mesh also frees the tiles it
// owns. The pointers are cleared because Clear runs again on the next Build or Load and in the
// destructor.
void NavMesh::Clear() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
    query_ = nullptr;
    mesh_ = nullptr;
}

bool NavMesh::InitMesh(const float* origin, float tileWidth, int tiles, int polysPerTile,
                       std::string* why) {
    Clear();
    // At least one of each, so a count of zero still gives a valid layout.
    int tileBits = Log2(std::max(tiles, 1));
    int polyBits = Log2(std::max(polysPerTile, 1));
    // Detour needs at least 10 of a reference's 32 bits to tell reused tile slots apart, which
    // leaves 22. A mesh of 1,000 tiles with up to 500 polygons each takes 10 + 9 = 19 bits.
    if (tileBits + polyBits > 22) {
        if (why) *why = "the mesh needs more tiles or polygons than a 32-bit reference holds";
        return false;
    }
    dtNavMeshParams params{};
    rcVcopy(params.orig, origin);
    params.tileWidth = tileWidth;
    params.tileHeight = tileWidth;
    // Both limits are rounded up to powers of two. Save stores the rounded values, and rounding
    // them again in Load changes nothing.
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    mesh_ = dtAllocNavMesh();
    if (!mesh_ || dtStatusFailed(mesh_->init(&params))) {
        Clear();
        if (why) *why = "could not set up the mesh";
        return false;
    }
    return true;
}

bool NavMesh::Build(const NavGeometry& input, const NavBuildSettings& s, std::string* why) {
    Clear();
    if (input.empty()) {
        if (why) *why = "no ground to build on";
        return false;
    }
    NavGeometry g = Upright(input);
    float bmin[3], bmax[3];
    // Boxes widen only the vertical range below: one that lies beyond the ground has nothing to
    // cut, so the grid need not cover it.
    rcCalcBounds(&g.vertices[0].x, int(g.vertices.size()), bmin, bmax);
    for (auto& box : g.boxes) {
        Footprint f = FootprintOf(box);
        bmin[1] = std::min(bmin[1], f.minY);
        bmax[1] = std::max(bmax[1], f.maxY);
    }
    bmax[1] += s.agentHeight;  // room above the highest ground for the walker's clearance
    // This comes before the grid size is worked out, because turning a non-finite or huge extent
    // into an int has no defined result.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(bmin[k]) || !std::isfinite(bmax[k]) || bmax[k] - bmin[k] > 1e6f) {
            if (why) *why = "the geometry reaches too far to build a mesh over";
            return false;
        }
    if (!(s.cellSize > 0) || s.tileSize <= 0) {
        if (why) *why = "bad cell or tile size";
        return false;
    }
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &gw, &gh);
    const int ts = s.tileSize;
    // Rounds up so that a partly filled last tile still counts: 130 cells in tiles of 64 give (130
    // + 63) / 64 = 3.
    const int tw = (gw + ts - 1) / ts, th = (gh + ts - 1) / ts;
    const float tileWidth = ts * s.cellSize;
    // Refused before anything is allocated per tile: geometry far larger than a level.
    if (gw <= 0 || gh <= 0 || double(tw) * double(th) > double(kMaxBuildTiles)) {
        if (why)
            *why = "the geometry spans " + std::to_string(double(tw) * double(th)) +
                   " tiles, more than the " + std::to_string(kMaxBuildTiles) + " a mesh may have";
        return false;
    }

    // Hand each triangle to the tiles its bounds (with the border) reach into.
    std::vector<TileJob> jobs(size_t(tw) * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            // Row by row: tile (x, y) sits at y * tw + x, and the triangle loop below uses the
            // same formula.
            TileJob& j = jobs[size_t(y) * tw + x];
            j.x = x;
            j.y = y;
            j.bmin[0] = bmin[0] + x * tileWidth;
            j.bmin[1] = bmin[1];
            j.bmin[2] = bmin[2] + y * tileWidth;
            j.bmax[0] = bmin[0] + (x + 1) * tileWidth;
            j.bmax[1] = bmax[1];
            j.bmax[2] = bmin[2] + (y + 1) * tileWidth;
        }
    // The same width as TileBuilder's border, in world units. If it were narrower, tiles would
    // miss triangles that reach only into their border, and edges between neighbours might not
    // meet.
    const float border = (std::ceil(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    const int ntris = int(g.triangles.size() / 3);
    for (int t = 0; t < ntris; ++t) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& v = g.vertices[g.triangles[t * 3 + k]];
            lo[0] = std::min(lo[0], v.x);
            hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z);
            hi[1] = std::max(hi[1], v.z);
        }
        // With tiles 10 wide and a border of 1, a triangle from x = 3 to 9.5 gives floor(0.2) = 0
        // and floor(1.05) = 1. It goes to tile 1 as well, though it touches only that tile's
        // border. Clamping keeps the range inside the grid.
        int x0 = std::max(0, int(std::floor((lo[0] - border - bmin[0]) / tileWidth)));
        int x1 = std::min(tw - 1, int(std::floor((hi[0] + border - bmin[0]) / tileWidth)));
        int y0 = std::max(0, int(std::floor((lo[1] - border - bmin[2]) / tileWidth)));
        int y1 = std::min(th - 1, int(std::floor((hi[1] + border - bmin[2]) / tileWidth)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) jobs[size_t(y) * tw + x].triangles.push_back(t);
    }

    // Tiles are independent: they build on a few threads, each result kept in its tile's
    // slot, so the mesh is the same whatever the number of threads.
    struct Built {
        // Null data with no failure text means an empty tile, and null data with a text means a
        // failed one. The data is a raw dtAlloc'd block that Build must free until the mesh takes
        // it over.
        unsigned char* data = nullptr;
        int size = 0, polys = 0;
        std::string failure;
    };
    std::vector<Built> results(jobs.size());
    // fetch_add gives each index to one worker only, so no two threads write the same result and
    // no lock is needed.
    std::atomic<size_t> next{0};
    auto work = [&] {
        TileBuilder builder(g, s, bmin, bmax);
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            Built& r = results[i];
            if (StopRequested()) {  // the program is stopping: it waits for no more tiles
                // The reason is written even for tiles not yet started, so a stop fails the whole
                // build and does not leave a mesh with holes.
                r.failure = "stopped before the mesh was made";
                continue;
            }
            if (jobs[i].triangles.empty()) continue;
            r.data = builder.Build(jobs[i], &r.size, &r.polys, &r.failure);
        }
    };
    int threads = std::clamp(s.buildThreads, 1, 16);
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works too; with buildThreads at 1 no thread
    // is started.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    std::vector<Built> built;
    int maxPolys = 1;
    std::string failure;
    // Results are read in grid order after all threads have joined, so the reported failure and
    // the order of tiles do not depend on which thread finished first.
    for (auto& r : results) {
        if (!r.data && !r.failure.empty() && failure.empty()) failure = r.failure;
        if (!r.data) continue;
        built.push_back(r);
        maxPolys = std::max(maxPolys, r.polys);
    }
    // One failed tile fails the build, and the tiles that did succeed have no owner yet, so they
    // are freed here.
    if (!failure.empty()) {
        for (auto& b : built) dtFree(b.data);
        if (why) *why = failure;
        return false;
    }
    if (built.empty()) {
        if (why) *why = "nothing is walkable";
        return false;
    }
    // Room is made for the whole grid, empty tiles included, and for the fullest tile's polygons.
    if (!InitMesh(bmin, tileWidth, tw * th, maxPolys, why)) {
        for (auto& b : built) dtFree(b.data);
        return false;
    }
    for (size_t i = 0; i < built.size(); ++i) {
        if (dtStatusFailed(
                mesh_->addTile(built[i].data, built[i].size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // The mesh owns a tile only once addTile succeeds. If tile 3 of 0 to 4 fails, 3 and 4
            // are freed here and Clear frees 0 to 2 along with the mesh.
            for (size_t k = i; k < built.size(); ++k) dtFree(built[k].data);
            Clear();
            if (why) *why = "could not add a tile";
            return false;
        }
    }
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxNodes))) {
        Clear();
        if (why) *why = "could not set up the mesh query";
        return false;
    }
    return true;
}

std::vector<uint8_t> NavMesh::Save() const {
    std::vector<uint8_t> out;
    // Without a mesh the result is empty, which Load refuses.
    if (!mesh_) return out;
    const dtNavMesh& m = *mesh_;
    const dtNavMeshParams* params = m.getParams();
    // This sequence of fields and types is the format itself: Load takes them back in the same
    // order, so both must change together.
    Put(out, kFormatMagic);
    Put(out, kFormatVersion);
    for (float f : params->orig) Put(out, f);
    Put(out, params->tileWidth);
    Put(out, params->tileHeight);
    Put(out, int32_t(params->maxTiles));
    Put(out, int32_t(params->maxPolys));
    // The tiles are counted first because the count stands ahead of them. A slot without a header
    // is unused.
    int32_t count = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (m.getTile(i)->header) ++count;
    Put(out, count);
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* tile = m.getTile(i);
        if (!tile->header) continue;
        // Each tile is preceded by its size in bytes, which lets Load check that it is all there
        // before reading it.
        Put(out, int32_t(tile->dataSize));
        out.insert(out.end(), tile->data, tile->data + tile->dataSize);
    }
    return out;
}

bool NavMesh::Load(const std::vector<uint8_t>& in, std::string* why) {
    Clear();
    // Drops whatever has been loaded so far, so a damaged tile halfway through does not leave half
    // a mesh.
    auto fail = [&](const char* what) {
        Clear();
        if (why) *why = what;
        return false;
    };
    size_t at = 0;
    uint32_t magic = 0, version = 0;
    float orig[3], tileWidth = 0, tileHeight = 0;
    int32_t maxTiles = 0, maxPolys = 0, count = 0;
    if (!Take(in, at, &magic) || !Take(in, at, &version) || magic != kFormatMagic ||
        version != kFormatVersion)
        return fail("not a navigation mesh of this version");
    // Reading stops at the first field that is cut short.
    bool ok = Take(in, at, &orig[0]) && Take(in, at, &orig[1]) && Take(in, at, &orig[2]) &&
              Take(in, at, &tileWidth) && Take(in, at, &tileHeight) && Take(in, at, &maxTiles) &&
              Take(in, at, &maxPolys) && Take(in, at, &count);
    // InitMesh takes a single width, so tiles must be square. One finite test on the sum covers
    // all three coordinates, since a NaN or infinity in any of them carries through. The caps
    // match the 22 bits InitMesh can share out.
    if (!ok || !(tileWidth > 0) || tileWidth != tileHeight || maxTiles < 1 || maxPolys < 1 ||
        maxTiles > (1 << 22) || maxPolys > (1 << 22) || count < 1 || count > maxTiles ||
        !std::isfinite(orig[0] + orig[1] + orig[2]))
        return fail("the mesh's layout is damaged");
    // InitMesh has already cleared the mesh and filled in `why`, so `fail` is not needed here.
    if (!InitMesh(orig, tileWidth, maxTiles, maxPolys, why)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t size = 0;
        // The size is tested as positive before it is cast to an unsigned type, where a negative
        // one would turn huge.
        if (!Take(in, at, &size) || size <= 0 || size_t(size) > in.size() - at)
            return fail("a tile is cut short");
        if (!TileLooksSound(in.data() + at, size, maxPolys)) return fail("a tile is damaged");
        // The mesh will release the tile with Detour's own free, so it needs a block from dtAlloc
        // and cannot point into `in`.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        std::memcpy(data, in.data() + at, size);
        at += size;
        // After a failure the block still belongs to this function, while tiles added earlier are
        // freed with the mesh.
        if (dtStatusFailed(mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail("a tile does not fit the mesh");
        }
    }
    if (at != in.size()) return fail("trailing bytes after the last tile");
    query_ = dtAllocNavMeshQuery();
    if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxNodes)))
        return fail("could not set up the mesh query");
    return true;
}

int NavMesh::tileCount() const {
    if (!mesh_) return 0;
    const dtNavMesh& m = *mesh_;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (m.getTile(i)->header) ++n;
    return n;
}

// Adds up the polygons of the slots in use, walkable or not; unused slots have no header to read.
int NavMesh::polygonCount() const {
    if (!mesh_) return 0;
    const dtNavMesh& m = *mesh_;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t->header) n += t->header->polyCount;
    return n;
}

bool NavMesh::Nearest(glm::vec3 p, glm::vec3 extents, glm::vec3* out) const {
    if (!query_) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success even when no polygon lies within `extents` of the point, and then
    // leaves `ref` at 0, so both are checked. `*out` is written only on success.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &extents.x, filter_.get(), &ref, nearest)) ||
        !ref)
        return false;
    *out = glm::vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

// Hashes everything that shapes the built mesh. buildThreads is left out because it does not
// change the result. Floats are compared by their bytes, so even 0 and -0 give different hashes.
uint64_t NavGeometryHash(const NavGeometry& g, const NavBuildSettings& s) {
    uint64_t h = 1469598103934665603ull;
    // Xors in a byte and then multiplies, in the manner of FNV-1a, so the order of the bytes
    // counts as well as their values.
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    // Including both versions gives the same geometry a new hash when either format changes.
    const uint32_t formats[] = {kFormatVersion, uint32_t(DT_NAVMESH_VERSION)};
    mix(formats, sizeof formats);
    const float fs[] = {s.cellSize,      s.cellHeight,           s.agentHeight,
                        s.agentRadius,   s.agentMaxClimb,        s.agentMaxSlope,
                        s.regionMinSize, s.regionMergeSize,      s.edgeMaxLength,
                        s.edgeMaxError,  s.detailSampleDistance, s.detailSampleMaxError};
    mix(fs, sizeof fs);
    mix(&s.tileSize, sizeof s.tileSize);
    // Mixing the lengths in first keeps lists of different sizes from running together into the
    // same stream of bytes.
    const uint64_t counts[] = {g.vertices.size(), g.triangles.size(), g.boxes.size()};
    mix(counts, sizeof counts);
    if (!g.vertices.empty()) mix(g.vertices.data(), g.vertices.size() * sizeof(glm::vec3));
    if (!g.triangles.empty()) mix(g.triangles.data(), g.triangles.size() * sizeof(int));
    for (auto& b : g.boxes) {
        // The fields are copied into a plain array so that only their values are hashed, in a
        // fixed order, whatever the layout of the box struct.
        const float v[] = {b.center.x,      b.center.y,      b.center.z,   b.halfExtents.x,
                           b.halfExtents.y, b.halfExtents.z, b.rotation.w, b.rotation.x,
                           b.rotation.y,    b.rotation.z};
        mix(v, sizeof v);
    }
    return h;
}

// Only pointers change hands. The query must move together with its mesh, because it keeps a
// pointer to it.
void NavMesh::Swap(NavMesh& other) {
    std::swap(mesh_, other.mesh_);
    std::swap(query_, other.query_);
    std::swap(filter_, other.filter_);
}

}  // namespace engine
