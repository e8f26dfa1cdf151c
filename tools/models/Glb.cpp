/*
 * Builds triangle meshes from simple solids and packs a finished model into one binary glTF file
 * in memory. Each shape call opens a range in the primitive of its material, appends vertices
 * whose texture coordinates are metres along the surface, then closes the range and turns those
 * metres into picture coordinates. The returned range lets a caller move or weigh just that shape.
 * Nodes, meshes, materials and textures are referred to by index, so entries must keep their place
 * once added. The writer gathers binary data and the JSON describing it side by side and joins the
 * two at the end.
 */
#include "tools/models/Glb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

namespace models {

namespace {

constexpr float kPi = 3.14159265358979f;

// The fourth component 1 marks a point, so the matrix's translation applies; directions go through
// a mat3 instead.
glm::vec3 Apply(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1));
}

}  // namespace

UvMap UvMap::Tile(int column, int row, int columns, int rows) {
    // A small inset keeps filtering inside the tile.
    float w = 1.f / float(columns), h = 1.f / float(rows), e = 0.01f;
    return {1,
            true,
            {float(column) * w + e * w, float(row) * h + e * h, float(column + 1) * w - e * w,
             float(row + 1) * h - e * h},
            false};
}

UvMap UvMap::Strip(int index, int count, float metres) {
    // The inset is 4% of a strip's height at both edges, so filtering does not pick up the
    // neighbouring strip. Strip 1 of 4 has h = 0.25 and covers v from 0.26 to 0.49. MapUv uses
    // just the v limits here; u runs freely and repeats.
    float h = 1.f / float(count), e = 0.04f;
    return {metres, false, {0, float(index) * h + e * h, 1, float(index + 1) * h - e * h}, true};
}

// Finds the primitive by linear search and creates it on first use, which keeps one primitive per
// material. Creating one can reallocate `primitives`, so a reference taken earlier must not be
// used after a call with a new material. The index kept in a Range stays valid.
Primitive& Mesh::Of(int material) {
    for (Primitive& p : primitives)
        if (p.material == material) return p;
    primitives.push_back(Primitive{material, {}, {}});
    return primitives.back();
}

// The range starts empty at the current end of the primitive. Whatever is appended to that
// primitive before Finish becomes part of the shape.
Range Mesh::Begin(int material) {
    Primitive& p = Of(material);
    size_t index = size_t(&p - primitives.data());
    return {index, p.vertices.size(), p.vertices.size()};
}

// Call this after the shape's vertices and triangles are in and before another shape is added to
// the same material, because the end is taken from the primitive's present size. Smoothing reads
// the triangles, so they must be complete by now.
void Mesh::Finish(Range& r, const UvMap& uv, bool smooth) {
    r.end = primitives[r.primitive].vertices.size();
    if (smooth) SmoothNormals(r);
    MapUv(r, uv);
}

// Reads coordinates in metres and overwrites them in place, so it must run once per vertex: a
// second pass would treat finished texture coordinates as metres. `strip` is tested first, then
// `atlas`; with neither set the picture simply repeats.
void Mesh::MapUv(const Range& r, const UvMap& uv) {
    Primitive& p = primitives[r.primitive];
    // Shapes make their coordinates with v up the surface; glTF counts v down the picture.
    if (uv.strip) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = r.first; i < r.end; ++i) {
            lo = std::min(lo, p.vertices[i].uv.y);
            hi = std::max(hi, p.vertices[i].uv.y);
        }
        // The floor keeps the division below finite when all vertices of the range have the same
        // v.
        float span = std::max(hi - lo, 1e-6f);
        for (size_t i = r.first; i < r.end; ++i) {
            glm::vec2& t = p.vertices[i].uv;
            // The lowest vertex gets the strip's bottom edge and the highest its top. For a strip
            // from 0.26 to 0.49 and a shape 3 m high, height 0 gives v = 0.49 and height 3 gives
            // 0.26. Across, a repeat of 2 turns 5 m into u = 2.5.
            t = {t.x / uv.repeat, uv.rect.w - (t.y - lo) / span * (uv.rect.w - uv.rect.y)};
        }
        return;
    }
    if (!uv.atlas) {
        for (size_t i = r.first; i < r.end; ++i) {
            glm::vec2& t = p.vertices[i].uv;
            // The sign flips v, which may leave it negative; that is fine because the sampler
            // written by WriteGlb repeats in both directions.
            t = {t.x / uv.repeat, -t.y / uv.repeat};
        }
        return;
    }
    // The atlas case fits the bounding box of the range's coordinates to the rectangle, so real
    // size and proportions are lost. What is passed as one range shares one box, which is why Box
    // and Lathe map their flat parts separately.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (size_t i = r.first; i < r.end; ++i) {
        lo = glm::min(lo, p.vertices[i].uv);
        hi = glm::max(hi, p.vertices[i].uv);
    }
    glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
    for (size_t i = r.first; i < r.end; ++i) {
        glm::vec2 t = (p.vertices[i].uv - lo) / span;
        p.vertices[i].uv = {uv.rect.x + t.x * (uv.rect.z - uv.rect.x),
                            uv.rect.w - t.y * (uv.rect.w - uv.rect.y)};
    }
}

// Makes 24 vertices, four per face, because corners shared between faces could not carry a flat
// normal for each. `turn` acts about the box's own centre, before the move to `centre`. Normals go
// through the same matrix, so `turn` should be a rotation: uneven scale would tilt them.
Range Mesh::Box(int material, glm::vec3 centre, glm::vec3 half, UvMap uv, const glm::mat4& turn) {
    Range r = Begin(material);
    Primitive& p = primitives[r.primitive];
    glm::mat4 place = glm::translate(glm::mat4(1), centre) * turn;
    glm::mat3 rot(place);
    // Each face: its normal axis and the two axes of its surface (u right, v up seen from
    // outside).
    const glm::vec3 axes[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    // In each row the second axis crossed with the third gives the first, so the corner order
    // below winds counter-clockwise seen from outside. A new row must keep this or its face will
    // point inwards.
    for (const auto& f : axes) {
        auto base = uint32_t(p.vertices.size());
        for (int k = 0; k < 4; ++k) {
            // Corners 0 to 3 go (-,-), (+,-), (+,+), (-,+) in the face's own axes.
            float su = (k == 1 || k == 2) ? 1.f : -1.f, sv = (k >= 2) ? 1.f : -1.f;
            glm::vec3 local = f[0] * half + f[1] * half * su + f[2] * half * sv;
            Vertex v;
            v.p = Apply(place, local);
            v.n = glm::normalize(rot * f[0]);
            // A face axis has a single nonzero component, so summing the absolute values picks out
            // the half size along it. With half = (1, 0.5, 0.25) the +x face gets lu = 0.25 and lv
            // = 0.5, and its coordinates run 0 to 0.5 by 0 to 1 metres.
            glm::vec3 hu = glm::abs(f[1] * half), hv = glm::abs(f[2] * half);
            float lu = hu.x + hu.y + hu.z, lv = hv.x + hv.y + hv.z;
            v.uv = {su * lu + lu, sv * lv + lv};
            p.vertices.push_back(v);
        }
        p.indices.insert(p.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (uv.atlas) {
        // Each face fills the tile on its own.
        for (size_t face = 0; face < 6; ++face) {
            MapUv({r.primitive, r.first + face * 4, r.first + face * 4 + 4}, uv);
        }
        // Finish is skipped on this path, since it would map the coordinates a second time, so the
        // range is closed by hand.
        r.end = p.vertices.size();
        return r;
    }
    Finish(r, uv, false);
    return r;
}

// Sweeps the profile into rings of vertices, joins neighbouring rings with triangles, smooths the
// side and then adds the caps as separate flat discs. The profile must run from bottom to top, or
// the triangles face inwards.
Range Mesh::Lathe(int material, const std::vector<glm::vec2>& profile, int segments, UvMap uv,
                  const glm::mat4& place, float sx, float sz, bool caps) {
    Range r = Begin(material);
    Primitive& p = primitives[r.primitive];
    float around = 0;
    for (const glm::vec2& q : profile) around = std::max(around, q.x);
    // The whole turn is measured at the widest ring and the mean of the two scales, so the texture
    // narrows with the shape instead of shearing. A largest radius of 0.5 with sx = sz = 1 gives
    // about 3.14 m around.
    around *= 2 * kPi * 0.5f * (sx + sz);
    std::vector<float> along(profile.size(), 0);
    for (size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] + glm::length(profile[i] - profile[i - 1]);
    auto base = uint32_t(p.vertices.size());
    // Each ring has segments + 1 vertices. The last lies on the first but has u = `around` instead
    // of 0; without it the closing segment would squeeze the whole picture backwards into one
    // step. Angle 0 is at local +z and turns towards +x.
    for (size_t i = 0; i < profile.size(); ++i)
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            Vertex v;
            v.p = Apply(place, {std::sin(a) * profile[i].x * sx, profile[i].y,
                                std::cos(a) * profile[i].x * sz});
            v.uv = {around * float(s) / float(segments), along[i]};
            p.vertices.push_back(v);
        }
    auto row = uint32_t(segments + 1);
    for (uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t a = base + i * row + s, b = a + row;
            // Where a ring's radius is zero its points coincide, so the triangle with an edge on
            // that ring would have no area. It is left out, and a pole gets one triangle per
            // segment instead of two.
            if (profile[i].x > 0) p.indices.insert(p.indices.end(), {a, a + 1, b + 1});
            if (profile[i + 1].x > 0) p.indices.insert(p.indices.end(), {a, b + 1, b});
        }
    // The side is smoothed before the caps exist, so the rim keeps a hard edge. Caps add their own
    // rim vertices for the same reason: one normal cannot serve both side and cap.
    Finish(r, uv, true);
    if (caps) {
        for (int end = 0; end < 2; ++end) {
            const glm::vec2& q = end ? profile.back() : profile.front();
            // A zero radius already closes to a point and needs no cap.
            if (q.x <= 0) continue;
            Range c = Begin(material);
            Primitive& pc = primitives[c.primitive];
            glm::vec3 n = glm::normalize(glm::mat3(place) * glm::vec3(0, end ? 1 : -1, 0));
            auto centre = uint32_t(pc.vertices.size());
            Vertex v;
            v.p = Apply(place, {0, q.y, 0});
            v.n = n;
            v.uv = {q.x, q.x};
            pc.vertices.push_back(v);
            for (int s = 0; s <= segments; ++s) {
                float a = 2 * kPi * float(s) / float(segments);
                Vertex e;
                e.p = Apply(place, {std::sin(a) * q.x * sx, q.y, std::cos(a) * q.x * sz});
                e.n = n;
                // The cap's coordinates are a circle of radius q.x shifted to start at 0, in
                // metres like the side's. They ignore sx and sz.
                e.uv = {q.x + std::sin(a) * q.x, q.x + std::cos(a) * q.x};
                pc.vertices.push_back(e);
            }
            for (uint32_t s = 0; s < uint32_t(segments); ++s) {
                uint32_t a = centre + 1 + s;
                // The two caps face opposite ways, so the bottom one lists its rim points in
                // reverse to stay counter-clockwise from outside.
                if (end)
                    pc.indices.insert(pc.indices.end(), {centre, a, a + 1});
                else
                    pc.indices.insert(pc.indices.end(), {centre, a + 1, a});
            }
            Finish(c, uv, false);
            // Stretches the returned range over the cap just added, so Weigh and Displace reach it
            // too. Displace then smooths across the rim, as side and cap vertices share positions
            // there.
            r.end = pc.vertices.size();
        }
    }
    return r;
}

// Builds a frame whose y axis points from `a` to `b` and hands the work to Lathe. The points must
// differ, since the direction is divided by their distance. The matrix does not scale, so the
// profile's own y values decide how far the shape reaches.
Range Mesh::Tube(int material, glm::vec3 a, glm::vec3 b, const std::vector<glm::vec2>& profile,
                 int segments, UvMap uv, float sx, float sz, bool caps) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    glm::vec3 y = d / len;
    // A cross product with a nearly parallel vector is close to zero and gives no usable axis, so
    // the helper switches to x when the tube runs mostly along z. For an upright tube, y = (0, 1,
    // 0), this yields x = (1, 0, 0) and z = (0, 0, 1), so `sx` widens it along x and `sz` along z.
    glm::vec3 ref = std::abs(y.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    glm::vec3 x = glm::normalize(glm::cross(y, ref));
    glm::vec3 z = glm::cross(x, y);
    glm::mat4 place(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(a, 1));
    return Lathe(material, profile, segments, uv, place, sx, sz, caps);
}

Range Mesh::Ellipsoid(int material, glm::vec3 centre, glm::vec3 r, int segments, int rings,
                      UvMap uv, const glm::mat4& turn) {
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {
        float a = -kPi / 2 + kPi * float(i) / float(rings);
        profile.push_back({std::cos(a) * r.x, std::sin(a) * r.y});
    }
    // The cosine of a rounded quarter turn need not be exactly 0. Setting both poles to 0 lets
    // Lathe's radius tests drop the empty triangles there.
    profile.front().x = 0;
    profile.back().x = 0;
    glm::mat4 place = glm::translate(glm::mat4(1), centre) * turn;
    return Lathe(material, profile, segments, uv, place, 1, r.z / r.x, false);
}

Range Mesh::Prism(int material, const std::vector<glm::vec2>& polygon, float z0, float z1, UvMap uv,
                  const glm::mat4& place) {
    Range r = Begin(material);
    Primitive& p = primitives[r.primitive];
    glm::mat3 rot(place);
    size_t n = polygon.size();
    // Sides: one quad per edge, flat.
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a = polygon[i], b = polygon[(i + 1) % n];
        glm::vec2 e = b - a;
        // For a counter-clockwise polygon (e.y, -e.x) points outwards: the bottom edge of a
        // square, e = (1, 0), gives (0, -1). The winding of the sides also relies on z0 being less
        // than z1.
        glm::vec3 normal = glm::normalize(rot * glm::vec3(e.y, -e.x, 0));
        float len = glm::length(e);
        auto base = uint32_t(p.vertices.size());
        const glm::vec3 corners[4] = {{a, z0}, {b, z0}, {b, z1}, {a, z1}};
        const glm::vec2 uvs[4] = {{0, 0}, {0, len}, {z1 - z0, len}, {z1 - z0, 0}};
        for (int k = 0; k < 4; ++k) {
            Vertex v;
            v.p = Apply(place, corners[k]);
            v.n = normal;
            v.uv = uvs[k];
            p.vertices.push_back(v);
        }
        p.indices.insert(p.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Ends: fans.
    for (int end = 0; end < 2; ++end) {
        float z = end ? z1 : z0;
        glm::vec3 normal = glm::normalize(rot * glm::vec3(0, 0, end ? 1 : -1));
        auto base = uint32_t(p.vertices.size());
        for (const glm::vec2& q : polygon) {
            Vertex v;
            v.p = Apply(place, {q, z});
            v.n = normal;
            // The back face is seen from the other side, so its u is negated to keep the picture
            // from appearing mirrored.
            v.uv = {end ? q.x : -q.x, q.y};
            p.vertices.push_back(v);
        }
        // A fan from corner 0 makes n - 2 triangles, 3 for a pentagon. It covers the outline
        // correctly because the polygon is convex.
        for (uint32_t i = 1; i + 1 < n; ++i) {
            if (end)
                p.indices.insert(p.indices.end(), {base, base + i, base + i + 1});
            else
                p.indices.insert(p.indices.end(), {base, base + i + 1, base + i});
        }
    }
    // Sides and ends are mapped as one range, so with an atlas tile they share a single bounding
    // box, unlike the faces of Box.
    Finish(r, uv, false);
    return r;
}

// `f` receives positions as already placed in the mesh, not the shape's local ones. Texture
// coordinates stay as they were, and hard edges inside the range become smooth because the new
// normals are averaged by position.
void Mesh::Displace(const Range& r, const std::function<glm::vec3(glm::vec3)>& f) {
    Primitive& p = primitives[r.primitive];
    for (size_t i = r.first; i < r.end; ++i) p.vertices[i].p = f(p.vertices[i].p);
    SmoothNormals(r);
}

void Mesh::SmoothNormals(const Range& r) {
    Primitive& p = primitives[r.primitive];
    std::vector<glm::vec3> acc(r.end - r.first, glm::vec3(0));
    for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        uint32_t a = p.indices[t], b = p.indices[t + 1], c = p.indices[t + 2];
        // Testing one corner is enough, because each shape's triangles use just its own vertices.
        // A range must therefore cover whole shapes, or the sums below would be indexed outside
        // `acc`.
        if (a < r.first || a >= r.end) continue;
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles count for more in the average.
        glm::vec3 n =
            glm::cross(p.vertices[b].p - p.vertices[a].p, p.vertices[c].p - p.vertices[a].p);
        for (uint32_t i : {a, b, c}) acc[i - r.first] += n;
    }
    // Vertices at one place (a seam, a pole) share their sum.
    auto key = [](glm::vec3 v) {
        // Rounds to a ten-thousandth of a metre, so copies that differ by float error still meet:
        // 1.00004 and 1.0 both give 10000.
        return std::make_tuple(std::lround(v.x * 1e4f), std::lround(v.y * 1e4f),
                               std::lround(v.z * 1e4f));
    };
    std::map<std::tuple<long, long, long>, glm::vec3> shared;
    for (size_t i = r.first; i < r.end; ++i) shared[key(p.vertices[i].p)] += acc[i - r.first];
    for (size_t i = r.first; i < r.end; ++i) {
        glm::vec3 n = shared[key(p.vertices[i].p)];
        float len = glm::length(n);
        // A vertex with no triangles, or whose triangles cancel out, has no direction to normalise
        // and gets straight up instead of a division by zero.
        p.vertices[i].n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
    }
}

// The callback may change the whole vertex, but normals are not made again; use Displace to move
// positions.
void Mesh::Weigh(const Range& r, const std::function<void(Vertex&)>& f) {
    Primitive& p = primitives[r.primitive];
    for (size_t i = r.first; i < r.end; ++i) f(p.vertices[i]);
}

size_t Mesh::Triangles() const {
    size_t n = 0;
    for (const Primitive& p : primitives) n += p.indices.size() / 3;
    return n;
}

// A parent must be added before its children, since its index is used at once. A negative parent
// makes the node a root. Returned indices remain valid as the vector grows, while references to
// nodes may not.
int Model::AddNode(Node n, int parent) {
    nodes.push_back(std::move(n));
    int index = int(nodes.size()) - 1;
    if (parent < 0)
        roots.push_back(index);
    else
        nodes[size_t(parent)].children.push_back(index);
    return index;
}

int Model::AddMesh(Mesh m) {
    meshes.push_back(std::move(m));
    return int(meshes.size()) - 1;
}

int Model::AddTexture(std::string name, std::vector<uint8_t> png) {
    textures.push_back({std::move(name), std::move(png)});
    return int(textures.size()) - 1;
}

int Model::AddMaterial(Material m) {
    materials.push_back(std::move(m));
    return int(materials.size()) - 1;
}

// Climbs from the node to its root, putting each parent's transform in front, so the result is
// root * ... * node. A node moved 2 up under a root moved 1 up ends at 3. A cycle among the
// children would keep the loop from ending; a negative index returns the identity.
glm::mat4 Model::WorldOf(int node) const {
    // Parents are found by search: models are small.
    glm::mat4 m(1);
    int at = node;
    while (at >= 0) {
        const Node& n = nodes[size_t(at)];
        m = glm::translate(glm::mat4(1), n.t) * glm::mat4_cast(n.r) *
            glm::scale(glm::mat4(1), n.s) * m;
        int parent = -1;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (std::find(nodes[i].children.begin(), nodes[i].children.end(), at) !=
                nodes[i].children.end())
                parent = int(i);
        at = parent;
    }
    return m;
}

// Counts what is drawn rather than what is stored: a mesh used by two nodes counts twice, an
// unused one not at all.
size_t Model::Triangles() const {
    size_t n = 0;
    for (const Node& node : nodes)
        if (node.mesh >= 0) n += meshes[size_t(node.mesh)].Triangles();
    return n;
}

// The rightmost factor acts first. Euler(90, 0, 90) takes +x to +y by the z turn, then to +z by
// the x turn.
glm::quat Euler(float x, float y, float z) {
    glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {

// Numbers go into the JSON as floats rounded to 6 significant digits, so the text never
// depends on the last bits of a computation.
double Tidy(float f) {
    if (std::abs(f) < 1e-7f) return 0.0;
    char buf[32];
    // Going through text yields the double nearest to the short decimal, which the JSON library
    // then prints briefly. A plain widening of 0.1f would print as 0.10000000149011612.
    std::snprintf(buf, sizeof buf, "%.6g", double(f));
    return std::strtod(buf, nullptr);
}

// Reads `n` consecutive floats, so callers pass the address of a vector's first component.
nlohmann::json Vec(const float* v, int n) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < n; ++i) a.push_back(Tidy(v[i]));
    return a;
}

// Collects the file's binary data together with the JSON entries that describe it. Views and
// accessors are named by their position in these arrays, so entries may only be appended.
class Writer {
  public:
    std::vector<uint8_t> bin;
    nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();

    int View(const void* data, size_t bytes, int target) {
        while (bin.size() % 4) bin.push_back(0);
        // The offset is taken after padding to 4 bytes, as glTF wants accessor data aligned to its
        // component size. After 6 bytes of indices the next view starts at 8.
        size_t offset = bin.size();
        const auto* b = static_cast<const uint8_t*>(data);
        bin.insert(bin.end(), b, b + bytes);
        nlohmann::json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
        // Target 0 means neither vertex nor index data, as for matrices and images, and the key is
        // left out.
        if (target) v["target"] = target;
        views.push_back(v);
        return int(views.size()) - 1;
    }
    int Accessor(int view, int componentType, size_t count, const char* type,
                 nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json a = {{"bufferView", view},
                            {"componentType", componentType},
                            {"count", count},
                            {"type", type}};
        for (auto& [k, v] : extra.items()) a[k] = v;
        accessors.push_back(a);
        return int(accessors.size()) - 1;
    }
};

constexpr int kFloat = 5126, kUByte = 5121, kUShort = 5123, kUInt = 5125;
constexpr int kArray = 34962, kElements = 34963;

nlohmann::json PrimitiveJson(Writer& w, const models::Primitive& p, bool skinned) {
    std::vector<float> pos, nrm, uv, weights;
    std::vector<uint8_t> joints;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const Vertex& v : p.vertices) {
        // The bounds come from the same rounded values that are stored, so the accessor's min and
        // max match the data. Taken from the unrounded positions, they could miss it slightly.
        glm::vec3 q(Tidy(v.p.x), Tidy(v.p.y), Tidy(v.p.z));
        pos.insert(pos.end(), {q.x, q.y, q.z});
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
        nrm.insert(nrm.end(), {v.n.x, v.n.y, v.n.z});
        uv.insert(uv.end(), {v.uv.x, v.uv.y});
        if (skinned) {
            float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
            for (int k = 0; k < 4; ++k) {
                // glTF expects joint 0 in slots without weight. Weights are divided by their sum,
                // so 2, 1, 1, 0 becomes 0.5, 0.25, 0.25, 0; a skinned vertex needs a sum above
                // zero.
                joints.push_back(v.weights[size_t(k)] > 0 ? v.joints[size_t(k)] : 0);
                weights.push_back(v.weights[size_t(k)] / sum);
            }
        }
    }
    size_t n = p.vertices.size();
    nlohmann::json attributes;
    attributes["POSITION"] = w.Accessor(w.View(pos.data(), pos.size() * 4, kArray), kFloat, n,
                                        "VEC3", {{"min", Vec(&lo.x, 3)}, {"max", Vec(&hi.x, 3)}});
    attributes["NORMAL"] =
        w.Accessor(w.View(nrm.data(), nrm.size() * 4, kArray), kFloat, n, "VEC3");
    attributes["TEXCOORD_0"] =
        w.Accessor(w.View(uv.data(), uv.size() * 4, kArray), kFloat, n, "VEC2");
    if (skinned) {
        attributes["JOINTS_0"] =
            w.Accessor(w.View(joints.data(), joints.size(), kArray), kUByte, n, "VEC4");
        attributes["WEIGHTS_0"] =
            w.Accessor(w.View(weights.data(), weights.size() * 4, kArray), kFloat, n, "VEC4");
    }
    int indices;
    // With 65535 vertices the highest index is 65534. One more vertex would need index 65535,
    // which glTF reserves in 16-bit index data.
    if (n <= 65535) {
        std::vector<uint16_t> i16(p.indices.begin(), p.indices.end());
        indices = w.Accessor(w.View(i16.data(), i16.size() * 2, kElements), kUShort, i16.size(),
                             "SCALAR");
    } else {
        indices = w.Accessor(w.View(p.indices.data(), p.indices.size() * 4, kElements), kUInt,
                             p.indices.size(), "SCALAR");
    }
    return {
        {"attributes", attributes}, {"indices", indices}, {"material", p.material}, {"mode", 4}};
}

}  // namespace

std::vector<uint8_t> WriteGlb(const Model& model) {
    Writer w;
    nlohmann::json gltf;
    gltf["asset"] = {{"version", "2.0"}, {"generator", "deadgaze make_models"}};
    gltf["scene"] = 0;
    gltf["scenes"] = {{{"name", model.name}, {"nodes", model.roots}}};

    std::vector<bool> skinnedMesh(model.meshes.size(), false);
    nlohmann::json nodes = nlohmann::json::array();
    // Nodes go first because they decide which meshes are skinned, and PrimitiveJson needs that to
    // know whether to write joints and weights. Transforms equal to glTF's defaults are left out.
    for (const Node& n : model.nodes) {
        nlohmann::json j = {{"name", n.name}};
        if (n.t != glm::vec3(0)) j["translation"] = Vec(&n.t.x, 3);
        if (n.r != glm::quat(1, 0, 0, 0)) {
            // glm's constructor takes w first, while glTF stores x, y, z, w.
            const float q[4] = {n.r.x, n.r.y, n.r.z, n.r.w};
            j["rotation"] = Vec(q, 4);
        }
        if (n.s != glm::vec3(1)) j["scale"] = Vec(&n.s.x, 3);
        if (n.mesh >= 0) j["mesh"] = n.mesh;
        if (n.skin >= 0) {
            j["skin"] = n.skin;
            // A node with a skin must also have a mesh, as its mesh index is used here directly.
            skinnedMesh[size_t(n.mesh)] = true;
        }
        if (!n.children.empty()) j["children"] = n.children;
        nodes.push_back(j);
    }
    gltf["nodes"] = nodes;

    nlohmann::json meshes = nlohmann::json::array();
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        nlohmann::json prims = nlohmann::json::array();
        for (const models::Primitive& p : model.meshes[m].primitives)
            prims.push_back(PrimitiveJson(w, p, skinnedMesh[m]));
        meshes.push_back({{"name", model.meshes[m].name}, {"primitives", prims}});
    }
    gltf["meshes"] = meshes;

    if (!model.skins.empty()) {
        nlohmann::json skins = nlohmann::json::array();
        for (const Skin& s : model.skins) {
            std::vector<float> ibm;
            for (int j : s.joints) {
                // The inverse of the joint's world matrix takes a point from the model's frame
                // into the joint's, so the nodes' transforms at the time of writing are the bind
                // pose. glm and glTF both store matrices by column, so the 16 floats need no
                // transposing.
                glm::mat4 inv = glm::inverse(model.WorldOf(j));
                const float* f = glm::value_ptr(inv);
                for (int k = 0; k < 16; ++k) ibm.push_back(float(Tidy(f[k])));
            }
            int a =
                w.Accessor(w.View(ibm.data(), ibm.size() * 4, 0), kFloat, s.joints.size(), "MAT4");
            skins.push_back({{"name", s.name},
                             {"joints", s.joints},
                             {"skeleton", s.skeleton},
                             {"inverseBindMatrices", a}});
        }
        gltf["skins"] = skins;
    }

    nlohmann::json materials = nlohmann::json::array();
    for (const Material& m : model.materials) {
        nlohmann::json pbr = {{"baseColorFactor", Vec(&m.color.x, 4)},
                              {"metallicFactor", Tidy(m.metallic)},
                              {"roughnessFactor", Tidy(m.roughness)}};
        if (m.texture >= 0) pbr["baseColorTexture"] = {{"index", m.texture}};
        nlohmann::json j = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
        // glTF multiplies the emissive texture by this factor, whose default is zero, so a
        // material with such a texture glows only if `emissive` is set as well.
        if (m.emissive != glm::vec3(0)) j["emissiveFactor"] = Vec(&m.emissive.x, 3);
        if (m.emissiveTexture >= 0) j["emissiveTexture"] = {{"index", m.emissiveTexture}};
        if (m.blend) j["alphaMode"] = "BLEND";
        if (m.doubleSided) j["doubleSided"] = true;
        materials.push_back(j);
    }
    gltf["materials"] = materials;

    if (!model.textures.empty()) {
        nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
        for (size_t i = 0; i < model.textures.size(); ++i) {
            const Texture& t = model.textures[i];
            images.push_back({{"name", t.name},
                              {"mimeType", "image/png"},
                              {"bufferView", w.View(t.png.data(), t.png.size(), 0)}});
            textures.push_back({{"sampler", 0}, {"source", i}});
        }
        gltf["images"] = images;
        gltf["textures"] = textures;
        // Linear, mipmapped, repeating.
        gltf["samplers"] = {
            {{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}};
    }
    while (w.bin.size() % 4) w.bin.push_back(0);
    // Filled in after the last View call, because the buffer length and both arrays are copied
    // here and later additions would be lost.
    gltf["buffers"] = {{{"byteLength", w.bin.size()}}};
    gltf["bufferViews"] = w.views;
    gltf["accessors"] = w.accessors;

    // The chunk must be a multiple of 4 bytes long. Spaces are used because they leave the JSON
    // valid, and the stored chunk length includes them.
    std::string json = gltf.dump();
    while (json.size() % 4) json.push_back(' ');
    std::vector<uint8_t> out;
    // Writes the low byte first whatever the machine's byte order, as the container requires.
    auto u32 = [&out](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    // A 12-byte header, then an 8-byte header before each of two chunks: 1000 bytes of JSON and
    // 5000 of binary data make 6028.
    uint32_t total = 12 + 8 + uint32_t(json.size()) + 8 + uint32_t(w.bin.size());
    u32(0x46546C67);  // "glTF"
    u32(2);
    u32(total);
    u32(uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    u32(uint32_t(w.bin.size()));
    u32(0x004E4942);  // "BIN\0"
    out.insert(out.end(), w.bin.begin(), w.bin.end());
    return out;
}

}  // namespace models
