// The model tool's pictures: noise-based surfaces (grass, dirt, bark, leaves, plaster, planks,
// shingles, concrete, skin, cloth, metal, wood, hay) drawn pixel by pixel from fixed seeds,
// each repeating without a seam, and encoded as PNG the same way on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace models {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    Image() = default;
    Image(int w, int h) : w(w), h(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    void Set(int x, int y, glm::vec3 c);
    glm::vec3 Get(int x, int y) const;
    // Copies `tile` in with its top-left corner at (x, y).
    void Paste(const Image& tile, int x, int y);
};

// Fractal value noise, 0..1, repeating every `period` units both ways (period a whole number).
double TileNoise(double x, double y, int period, int octaves, uint32_t seed);

// Fills a w x h picture from f(u, v) with u, v in 0..1 across it.
Image Paint(int w, int h, const std::function<glm::vec3(double, double)>& f);

std::vector<uint8_t> EncodePng(const Image& image);

// The surfaces, by name: "grass", "dirt", "bark", "leaves", "needles", "plaster", "shingles",
// "planks" (red barn boards), "wood", "crate", "hay", "concrete", "stone", "metal", "steel",
// "roof-metal", "gunmetal", "rust-red", "olive", "white-paint", "hazard", "sign-paint", "camo",
// "glove". Unknown names are a programming fault (the tool stops).
Image Surface(const std::string& name, int size);

// A zombie's clothes and skin in one 256 x 256 picture: skin (top left), shirt (top right),
// trousers (bottom left) and the head with its face over the shoes' leather (bottom right).
// Rows count from the top; tile (column, row) with row 0 at the top.
struct ZombieLook {
    glm::vec3 skin, shirt, trousers;
    uint32_t seed;
    double blood;  // 0..1: how much of the shirt is stained
};
Image ZombieAtlas(const ZombieLook& look);

}  // namespace models
