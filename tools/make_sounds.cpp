// Writes every sound of the game as a mono 16-bit WAV file at 22050 Hz: shots, fly-bys, clicks,
// reloads, blood hits, zombie voices, swooshes, footsteps, impacts, thunder, explosions, a
// rotor, a siren, the countdown's beep, a fire, the bottles' throw and burst, the boss's steps,
// roars and hammer, the lightning's crack, a rain loop and two music loops.
// Everything is synthesised here from noise, oscillators and envelopes with one fixed seed, so
// the files are the same on every machine and no sound comes from anywhere else.
//
// usage: make_sounds OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// A small deterministic generator (xorshift), so the noise never depends on the library.
class Noise {
  public:
    explicit Noise(uint64_t seed) : s_(seed ? seed : 1) {}
    double White() {  // -1..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return double(s_ >> 11) / double(1ull << 52) - 1.0;
    }

  private:
    uint64_t s_;
};

Samples Silence(double seconds) {
    return Samples(size_t(seconds * kRate), 0.0);
}

double Env(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass in place; `hz` may change with time through the function.
void LowPass(Samples& s, const std::function<double(double)>& hz) {
    double y = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double a = 1.0 - std::exp(-2.0 * kPi * hz(double(i) / kRate) / kRate);
        y += a * (s[i] - y);
        s[i] = y;
    }
}

void HighPass(Samples& s, double hz) {
    Samples low = s;
    LowPass(low, [hz](double) { return hz; });
    for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

void Mix(Samples& into, const Samples& add, double at, double gain = 1.0) {
    size_t start = size_t(at * kRate);
    if (into.size() < start + add.size()) into.resize(start + add.size(), 0.0);
    for (size_t i = 0; i < add.size(); ++i) into[start + i] += gain * add[i];
}

void Normalise(Samples& s, double peak) {
    double m = 1e-9;
    for (double v : s) m = std::max(m, std::fabs(v));
    for (double& v : s) v *= peak / m;
}

// A burst of filtered noise with a thump below it: shots, impacts, footsteps.
Samples Burst(uint64_t seed, double seconds, double decay, double brightHz, double thumpHz,
              double thumpGain) {
    Noise n(seed);
    Samples s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = n.White();
    LowPass(s, [&](double t) { return 200 + brightHz * std::exp(-t / decay); });
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        s[i] = s[i] * Env(t, 0.002, decay) +
               thumpGain * std::sin(2 * kPi * thumpHz * t * (1 - 0.5 * t / seconds)) *
                   Env(t, 0.003, decay * 1.5);
    }
    return s;
}

Samples Shot(uint64_t seed) {
    return Burst(seed, 0.35, 0.06, 9000, 90, 0.8);
}

Samples LastBullet() {
    Samples s = Shot(11);
    // The bolt rings open after the last round.
    Samples ring(size_t(0.4 * kRate));
    for (size_t i = 0; i < ring.size(); ++i) {
        double t = double(i) / kRate;
        ring[i] = 0.3 * (std::sin(2 * kPi * 2400 * t) + 0.6 * std::sin(2 * kPi * 3700 * t)) *
                  Env(t, 0.001, 0.08);
    }
    Mix(s, ring, 0.12);
    return s;
}

Samples Click(uint64_t seed, double hz) {
    Noise n(seed);
    Samples s(size_t(0.08 * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        s[i] = (0.6 * n.White() + std::sin(2 * kPi * hz * t)) * Env(t, 0.0005, 0.008);
    }
    return s;
}

Samples Reload() {
    Samples s = Silence(1.6);
    Mix(s, Click(21, 1800), 0.05);                           // magazine out
    Mix(s, Burst(22, 0.2, 0.04, 2500, 160, 0.3), 0.6, 0.6);  // magazine in
    Mix(s, Click(23, 2600), 1.1);                            // bolt back
    Mix(s, Click(24, 2200), 1.25);                           // bolt home
    return s;
}

// Air rushing past: band-limited noise swelling and falling, its colour sweeping.
Samples Whoosh(uint64_t seed, double seconds, double fromHz, double toHz) {
    Noise n(seed);
    Samples s(size_t(seconds * kRate));
    for (double& v : s) v = n.White();
    LowPass(s, [&](double t) { return fromHz + (toHz - fromHz) * t / seconds; });
    HighPass(s, 150);
    for (size_t i = 0; i < s.size(); ++i) {
        double x = double(i) / double(s.size());
        s[i] *= std::sin(kPi * x) * std::sin(kPi * x);
    }
    return s;
}

Samples BloodHit(uint64_t seed) {
    Samples s = Burst(seed, 0.25, 0.05, 1200, 70, 0.9);
    Samples squelch = Whoosh(seed + 1, 0.15, 900, 300);
    Mix(s, squelch, 0.02, 0.5);
    return s;
}

// A throat: a buzzing saw through a moving formant, with breath noise. Roars, groans, cries.
Samples Voice(uint64_t seed, double seconds, double baseHz, double slide, double rough,
              double formantHz) {
    Noise n(seed);
    Samples s(size_t(seconds * kRate));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double x = t / seconds;
        double hz = baseHz * (1 + slide * x) * (1 + 0.04 * std::sin(2 * kPi * 5.3 * t)) +
                    rough * 15 * n.White();
        phase += hz / kRate;
        double saw = 2 * (phase - std::floor(phase)) - 1;
        s[i] = saw + rough * 0.6 * n.White();
    }
    LowPass(s, [&](double t) { return formantHz * (0.7 + 0.3 * std::sin(2 * kPi * 1.7 * t)); });
    for (size_t i = 0; i < s.size(); ++i) {
        double x = double(i) / double(s.size());
        s[i] *= std::min(1.0, x * 12) * std::min(1.0, (1 - x) * 4);
    }
    return s;
}

Samples Footstep(uint64_t seed, double brightHz, double thumpHz, double grit) {
    Samples s = Burst(seed, 0.22, 0.035, brightHz, thumpHz, 0.5);
    Samples crunch = Whoosh(seed + 7, 0.12, brightHz, brightHz * 0.5);
    Mix(s, crunch, 0.01, grit);
    return s;
}

Samples SledgeImpact() {
    Samples s = Burst(31, 0.9, 0.18, 5000, 45, 1.2);
    Samples debris = Whoosh(32, 0.6, 3000, 600);
    Mix(s, debris, 0.05, 0.4);
    return s;
}

Samples Thunder();

// Glass breaking: a sharp crack and a shower of short, bright, randomly pitched tinkles.
Samples Shatter(uint64_t seed) {
    Samples s = Burst(seed, 0.6, 0.04, 11000, 180, 0.3);
    Noise n(seed + 1);
    for (int k = 0; k < 26; ++k) {
        const double at = 0.01 + 0.35 * (0.5 + 0.5 * n.White()) * (0.5 + 0.5 * n.White());
        const double hz = 2600 + 3400 * (0.5 + 0.5 * n.White());
        Samples tinkle(size_t(0.09 * kRate));
        for (size_t i = 0; i < tinkle.size(); ++i) {
            double t = double(i) / kRate;
            tinkle[i] = (std::sin(2 * kPi * hz * t) + 0.4 * std::sin(2 * kPi * hz * 2.7 * t)) *
                        Env(t, 0.0005, 0.02);
        }
        Mix(s, tinkle, at, 0.35);
    }
    return s;
}

// The boss's hammer on the ground: a deep boom, the ground's rumble and falling clods.
Samples HammerImpact() {
    Samples s = Burst(81, 1.6, 0.3, 3000, 32, 1.6);
    Samples rumble = Thunder();
    rumble.resize(size_t(1.6 * kRate));
    Mix(s, rumble, 0.02, 0.5);
    Mix(s, Whoosh(82, 0.9, 2200, 400), 0.15, 0.35);
    return s;
}

Samples Thunder() {
    Noise n(41);
    Samples s(size_t(3.5 * kRate));
    double brown = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        brown = 0.995 * brown + 0.05 * n.White();
        s[i] = brown;
    }
    LowPass(s, [](double t) { return 120 + 900 * std::exp(-t / 0.3); });
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // The crack, then rolling rumbles.
        double roll = 0.6 + 0.4 * std::sin(2 * kPi * 1.3 * t) * std::sin(2 * kPi * 0.45 * t);
        s[i] *= Env(t, 0.01, 1.2) * roll;
    }
    Mix(s, Burst(42, 0.3, 0.05, 7000, 60, 0.2), 0.0, 0.3);
    return s;
}

// A blast: a deep boom with a falling pitch, a roar of noise and debris raining after it.
Samples ExplosionSound(uint64_t seed, double seconds, double boomHz) {
    Noise n(seed);
    Samples s(size_t(seconds * kRate));
    double brown = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        brown = 0.98 * brown + 0.2 * n.White();
        s[i] = brown;
    }
    LowPass(s, [](double t) { return 180 + 4000 * std::exp(-t / 0.25); });
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double boom =
            std::sin(2 * kPi * boomHz * t * (1 - 0.35 * t / seconds)) * Env(t, 0.004, 0.5);
        s[i] = s[i] * Env(t, 0.003, seconds / 3) + 0.9 * boom;
    }
    Mix(s, Burst(seed + 1, 0.25, 0.04, 9000, 0, 0), 0.0, 0.5);
    for (int k = 0; k < 14; ++k) {  // falling debris
        double at = 0.35 + (seconds - 0.6) * (0.5 + 0.5 * n.White()) * 0.8;
        Mix(s, Burst(seed + 10 + uint64_t(k), 0.08, 0.015, 3000 + 2000 * n.White(), 0, 0), at,
            0.12);
    }
    return s;
}

// A helicopter's rotor, a loop of whole blade beats: thumps of low noise with a turbine whine.
Samples Rotor() {
    const double seconds = 2.0, beatHz = 14;  // 28 beats in the loop
    Noise n(91);
    Samples s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = n.White();
    LowPass(s, [](double) { return 500; });
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double phase = std::fmod(t * beatHz, 1.0);
        double chop = std::exp(-phase / 0.18);
        s[i] = s[i] * (0.25 + chop) + 0.08 * std::sin(2 * kPi * 2300 * t) +
               0.3 * std::sin(2 * kPi * 56 * t) * chop;
    }
    return s;
}

// The countdown's beep: one short tone, then silence to fill the second.
Samples Beep() {
    Samples s(size_t(1.0 * kRate), 0.0);
    for (size_t i = 0; i < size_t(0.12 * kRate); ++i) {
        double t = double(i) / kRate;
        s[i] = std::sin(2 * kPi * 1760 * t) * std::min(1.0, (0.12 - t) / 0.01) * Env(t, 0.003, 1);
    }
    return s;
}

// A wailing siren, one rise and fall per second over two seconds, so it loops.
Samples Siren() {
    Samples s(size_t(2.0 * kRate));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double hz = 650 + 350 * (0.5 - 0.5 * std::cos(2 * kPi * t));
        phase += 2 * kPi * hz / kRate;
        s[i] = 0.6 * std::sin(phase) + 0.25 * std::sin(2 * phase);
    }
    return s;
}

// A fire: soft roaring noise with crackles, three seconds that loop.
Samples Fire() {
    Noise n(95);
    Samples s(size_t(3.0 * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = n.White() * 0.3;
    LowPass(s, [](double) { return 700; });
    for (int k = 0; k < 40; ++k) {
        double at = 1.45 + 1.4 * n.White();
        Mix(s, Burst(96 + uint64_t(k), 0.03, 0.006, 6000, 0, 0), at, 0.4 + 0.3 * n.White());
    }
    s.resize(size_t(3.0 * kRate));
    return s;
}

// The crack of a near strike, short enough to end within the quarter second its flash lasts.
Samples ThunderClap() {
    Samples s = Burst(43, 0.24, 0.035, 9000, 48, 0.9);
    Noise n(44);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        // Crackle: sparse spikes thinning out, and a fade to silence by the end.
        if (n.White() > 0.97 - 0.2 * t) s[i] += 0.8 * n.White() * Env(t, 0.001, 0.05);
        s[i] *= std::min(1.0, (0.24 - t) / 0.03);
    }
    return s;
}

// Steady rain in a loop of whole seconds: hissing noise, a soft roar below it and single drops
// ticking on leaves and roofs. The tail is faded into the head, so it repeats without a seam.
Samples Rain(double seconds) {
    const double fade = 0.5;
    Noise n(91);
    Samples hiss(size_t((seconds + fade) * kRate)), roar(hiss.size());
    for (size_t i = 0; i < hiss.size(); ++i) {
        hiss[i] = n.White();
        roar[i] = n.White();
    }
    LowPass(hiss, [](double) { return 7000.0; });
    HighPass(hiss, 1200);
    LowPass(roar, [](double) { return 500.0; });
    Samples s(hiss.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5 * hiss[i] + 0.9 * roar[i];
    for (int d = 0; d < int(40 * seconds); ++d) {
        double at = (n.White() * 0.5 + 0.5) * seconds;
        double hz = 1800 + 1500 * (n.White() * 0.5 + 0.5);
        Samples drop(size_t(0.03 * kRate));
        for (size_t i = 0; i < drop.size(); ++i) {
            double t = double(i) / kRate;
            drop[i] = std::sin(2 * kPi * hz * t * (1 - 4 * t)) * Env(t, 0.0005, 0.006);
        }
        Mix(s, drop, at, 0.25 + 0.2 * n.White());
    }
    const size_t loop = size_t(seconds * kRate), over = size_t(fade * kRate);
    Samples out(s.begin(), s.begin() + long(loop));
    for (size_t i = 0; i < over; ++i) {
        double k = double(i) / double(over);
        out[i] = out[i] * k + s[loop + i] * (1 - k);
    }
    return out;
}

// A dark drone loop in whole cycles, so it repeats without a seam: a minor chord over a
// pulse, `bpm` beats of a drum.
Samples Music(uint64_t seed, double seconds, const std::vector<double>& chordHz, double bpm) {
    Samples s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double v = 0;
        for (size_t k = 0; k < chordHz.size(); ++k) {
            // Round each note to a whole number of cycles over the loop.
            double hz = std::round(chordHz[k] * seconds) / seconds;
            v += std::sin(2 * kPi * hz * t) * (0.5 + 0.5 * std::sin(2 * kPi * t / seconds + k));
        }
        s[i] = 0.25 * v;
    }
    const double beat = 60.0 / bpm;
    for (int b = 0; b * beat < seconds - 0.3; ++b) {
        Samples kick(size_t(0.3 * kRate));
        for (size_t i = 0; i < kick.size(); ++i) {
            double t = double(i) / kRate;
            kick[i] = std::sin(2 * kPi * (55 + 60 * std::exp(-t / 0.03)) * t) * Env(t, 0.002, 0.09);
        }
        Mix(s, kick, b * beat, b % 4 == 0 ? 0.9 : 0.5);
        if (b % 2 == 1) Mix(s, Burst(seed + uint64_t(b), 0.15, 0.03, 6000, 0, 0), b * beat, 0.15);
    }
    return s;
}

bool WriteWav(const std::filesystem::path& path, Samples s) {
    Normalise(s, 0.85);
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = uint32_t(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (double v : s) {
        int x = int(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        u16(uint16_t(int16_t(x)));
    }
    return std::fclose(f) == 0;
}

struct Sound {
    const char* name;
    std::function<Samples()> make;
};

const std::vector<Sound>& Sounds() {
    static const std::vector<Sound> list = {
        {"shot", [] { return Shot(1); }},
        {"flyby1", [] { return Whoosh(2, 0.45, 4000, 800); }},
        {"flyby2", [] { return Whoosh(3, 0.35, 6000, 1200); }},
        {"dryclick", [] { return Click(4, 1500); }},
        {"lastbullet", [] { return LastBullet(); }},
        {"reload", [] { return Reload(); }},
        {"bloodhit1", [] { return BloodHit(5); }},
        {"bloodhit2", [] { return BloodHit(6); }},
        {"roar", [] { return Voice(51, 1.6, 70, -0.3, 0.9, 1400); }},
        {"groan1", [] { return Voice(52, 1.4, 95, -0.15, 0.5, 700); }},
        {"groan2", [] { return Voice(53, 1.2, 80, 0.1, 0.6, 600); }},
        {"groan3", [] { return Voice(54, 1.5, 110, -0.25, 0.4, 800); }},
        {"zombiehurt1", [] { return Voice(55, 0.5, 160, -0.4, 0.7, 1800); }},
        {"zombiehurt2", [] { return Voice(56, 0.45, 140, -0.3, 0.8, 1600); }},
        {"zombiedead", [] { return Voice(57, 1.3, 90, -0.6, 0.7, 900); }},
        {"swoosh1", [] { return Whoosh(61, 0.3, 2500, 600); }},
        {"swoosh2", [] { return Whoosh(62, 0.25, 3200, 900); }},
        {"zombiefoot", [] { return Footstep(63, 700, 60, 0.2); }},
        {"sledgeimpact", [] { return SledgeImpact(); }},
        {"kick", [] { return Burst(64, 0.3, 0.05, 2500, 80, 1.0); }},
        {"step_grass", [] { return Footstep(71, 2500, 70, 0.8); }},
        {"step_dirt", [] { return Footstep(72, 1500, 80, 0.5); }},
        {"step_wood", [] { return Footstep(73, 900, 140, 0.1); }},
        {"step_road", [] { return Footstep(74, 4000, 100, 0.3); }},
        {"thunder", [] { return Thunder(); }},
        {"explosion1", [] { return ExplosionSound(101, 2.5, 42); }},
        {"explosion2", [] { return ExplosionSound(111, 2.2, 50); }},
        {"explosion3", [] { return ExplosionSound(121, 3.0, 36); }},
        {"rotor", [] { return Rotor(); }},
        {"beep", [] { return Beep(); }},
        {"siren", [] { return Siren(); }},
        {"fire", [] { return Fire(); }},
        {"bottlethrow", [] { return Whoosh(91, 0.5, 1800, 500); }},
        {"bottleburst", [] { return Shatter(92); }},
        {"bossfoot", [] { return Footstep(93, 400, 38, 0.4); }},
        {"bossroar", [] { return Voice(94, 2.4, 48, -0.35, 1.0, 1000); }},
        {"bossgroan", [] { return Voice(95, 2.0, 58, -0.2, 0.8, 700); }},
        {"hammerimpact", [] { return HammerImpact(); }},
        {"thunderclap", [] { return ThunderClap(); }},
        {"rain", [] { return Rain(4.0); }},
        {"music1",
         [] {
             return Music(81, 6.0, {55, 65.4, 82.4, 110}, 96);
         }},
        {"music2",
         [] {
             return Music(82, 6.0, {49, 58.3, 73.4, 98}, 128);
         }},
    };
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTPUT_DIR\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const Sound& s : Sounds()) {
        std::filesystem::path path = dir / (std::string(s.name) + ".wav");
        if (!WriteWav(path, s.make())) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("make_sounds: %zu sounds in %s\n", Sounds().size(), dir.string().c_str());
    return 0;
}
