#include "engine/ads/HouseAds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/xr/XR.h"

namespace engine {
namespace {

// A banner's strip on a 360-unit-high screen, the phone's landscape height in dp.
constexpr float kBannerHeight = 50.f / 360.f;
// Half the screen's width, so a standard banner spans 0.25 to 0.75 whatever the real resolution.
constexpr float kStandardWidth = 320.f / 640.f;

// Min and max are fractions of the parent. With a zero sizeDelta the rectangle is exactly the area
// between the anchors, so it follows a change of screen size.
void Stretch(GameObject& o, glm::vec2 min, glm::vec2 max) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = min;
    rt.anchorMax = max;
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0.f, 0.f};
    rt.sizeDelta = {0.f, 0.f};
}

Text& Label(GameObject& parent, World& world, std::string name, std::string text, int size,
            glm::vec2 min, glm::vec2 max) {
    GameObject& o = world.CreateObject(std::move(name), &parent.transform());
    Stretch(o, min, max);
    auto& label = o.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = size;
    label.alignment = TextAnchor::MiddleCenter;
    // Text lets touches through, so they land on the image behind it.
    label.raycastTarget = false;
    return label;
}

// The root of an overlay: a screen canvas that survives scene changes.
GameObject& OverlayRoot(World& world, std::string name, int sortingOrder) {
    GameObject& root = world.CreateObject(std::move(name));
    auto& canvas = root.AddComponent<Canvas>();
    canvas.renderMode = RenderMode::ScreenSpaceOverlay;
    canvas.sortingOrder = sortingOrder;
    world.DontDestroyOnLoad(root);
    return root;
}

// Rounds up, so 4.2 seconds reads as 5 and 0 appears only when the time is up. A timer that has
// run below zero also reads 0.
std::string CloseLine(float seconds) {
    return "closes in " + std::to_string(int(std::ceil(std::max(seconds, 0.f)))) +
           " s - touch to close";
}

}  // namespace

HouseAds::HouseAds(World& world, HouseAdsConfig c) : config(std::move(c)), world_(world) {
    // Made now rather than on the first show: a subsystem made while the world runs the
    // subsystems' phase would shift the ones after it.
    world_.Service<Input>();
    world_.Service<Screen>();
    world_.Service<EventSystem>();
}

// The overlays are kept across scene changes, so no scene unload would take them down.
HouseAds::~HouseAds() {
    for (Entry& e : entries_) RemoveOverlay(e);
}

// An empty id leaves an earlier one in place. The callback is queued, so it runs in a later
// delivery and not inside this call.
void HouseAds::Initialize(const std::string& applicationId, std::function<void()> onComplete) {
    if (!applicationId.empty()) applicationId_ = applicationId;
    if (onComplete) queue_.Post(std::move(onComplete));
}

// The entry holds the ad weakly, so the caller's pointer alone keeps it alive. The kind is copied
// because Pump still needs it after the ad has gone.
std::shared_ptr<Ad> HouseAds::Track(std::shared_ptr<Ad> ad) {
    Entry e;
    e.ad = ad;
    e.key = ad.get();
    e.kind = ad->kind();
    entries_.push_back(std::move(e));
    return ad;
}

std::shared_ptr<Ad> HouseAds::CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) {
    return Track(std::make_shared<Ad>(AdKind::Banner, unitId, size, position));
}
std::shared_ptr<Ad> HouseAds::CreateInterstitial(const std::string& unitId) {
    return Track(std::make_shared<Ad>(AdKind::Interstitial, unitId));
}
std::shared_ptr<Ad> HouseAds::CreateRewardedVideo(const std::string& unitId) {
    return Track(std::make_shared<Ad>(AdKind::RewardedVideo, unitId));
}

// The address alone is not enough: a panel's entry can outlive its ad, and a new ad may be given
// the same address. The result points into the vector, so adding or erasing an entry invalidates
// it.
HouseAds::Entry* HouseAds::Find(const Ad& ad) {
    for (Entry& e : entries_)
        if (e.key == &ad && !e.ad.expired()) return &e;
    return nullptr;
}
const HouseAds::Entry* HouseAds::Find(const Ad& ad) const {
    return const_cast<HouseAds*>(this)->Find(ad);
}

// Loading again restarts the timer, and a Loaded ad stops being ready until it runs out. A Failed
// ad may try again; one that is Showing or Done is left alone.
void HouseAds::Load(Ad& ad, const AdRequest& /*request*/) {
    Entry* e = Find(ad);
    if (!e || e->state == State::Showing || e->state == State::Done) return;
    e->state = State::Loading;
    e->timer = config.loadSeconds;
}

bool HouseAds::IsLoaded(const Ad& ad) const {
    const Entry* e = Find(ad);
    return e && e->state == State::Loaded;
}

void HouseAds::Show(Ad& ad) {
    Entry* e = Find(ad);
    if (!e || e->state != State::Loaded) return;
    e->state = State::Showing;
    if (ad.kind() == AdKind::Banner) {
        ShowBanner(*e, ad);
        return;
    }
    ShowPanel(*e, ad);
    // Only a full-screen ad opens on being shown; a banner raises Opening when it is touched.
    queue_.Post(ad.shared_from_this(), AdEvent::Opening);
}

void HouseAds::Destroy(Ad& ad) {
    Entry* e = Find(ad);
    if (!e) return;
    RemoveOverlay(*e);
    // Forgotten at once: a destroyed ad raises nothing more.
    entries_.erase(entries_.begin() + (e - entries_.data()));
}

GameObject* HouseAds::overlay(const Ad& ad) const {
    const Entry* e = Find(ad);
    return e ? e->overlay.get() : nullptr;
}

void HouseAds::ShowBanner(Entry& e, const Ad& ad) {
    bool top = ad.position() == AdPosition::Top;
    float w = ad.size() == AdSize::Smart ? 1.f : kStandardWidth;
    GameObject& root = OverlayRoot(world_, top ? "House Ad Banner Top" : "House Ad Banner Bottom",
                                   config.sortingOrder);
    GameObject& strip = world_.CreateObject("Strip", &root.transform());
    // Anchors count from the bottom, so a top strip starts at about 1 - 0.139 = 0.861 and ends at
    // 1.
    float y0 = top ? 1.f - kBannerHeight : 0.f;
    Stretch(strip, {0.5f - w / 2, y0}, {0.5f + w / 2, y0 + kBannerHeight});
    strip.AddComponent<Image>().color = {0.10f, 0.11f, 0.13f, 0.95f};
    Text& label = Label(strip, world_, "Label", "DEADGAZE - survive the night", 20, {0, 0}, {1, 1});
    label.color = {0.85f, 0.15f, 0.12f, 1.f};
    e.overlay = &root;
    e.strip = &strip;
}

void HouseAds::ShowPanel(Entry& e, const Ad& ad) {
    bool video = ad.kind() == AdKind::RewardedVideo;
    GameObject& root =
        OverlayRoot(world_, video ? "House Ad Rewarded Video" : "House Ad Interstitial",
                    config.sortingOrder + 10);
    // The panel is a ray-cast target, so the touch that closes it reaches no button below.
    GameObject& panel = world_.CreateObject("Panel", &root.transform());
    Stretch(panel, {0, 0}, {1, 1});
    panel.AddComponent<Image>().color = {0.04f, 0.04f, 0.05f,
                                         1.f};  // opaque, as the network's full-screen view
    Text& title = Label(panel, world_, "Title", "DEADGAZE", 56, {0.1f, 0.55f}, {0.9f, 0.85f});
    title.color = {0.85f, 0.15f, 0.12f, 1.f};
    // The copy fits every showing: before the first game as well as after a fall.
    Label(panel, world_, "Tagline", video ? "Rewarded video" : "The dead are waiting.", 28,
          {0.1f, 0.32f}, {0.9f, 0.52f});
    e.countdown = &Label(panel, world_, "Countdown", CloseLine(config.showSeconds), 20,
                         {0.1f, 0.04f}, {0.9f, 0.2f})
                       .gameObject();
    e.overlay = &root;
    e.timer = config.showSeconds;
    e.shownFrame = world_.time().frameCount;
    FitPanel(e);
}

// In stereo a screen canvas is drawn into each eye at under half the screen's width, so the
// panel's lines grow by kStereoText to stay readable there; on the flat screen they keep their
// phone sizes.
void HouseAds::FitPanel(Entry& e) {
    constexpr float kStereoText = 2.4f;
    constexpr std::pair<const char*, int> kSizes[] = {
        {"Title", 56}, {"Tagline", 28}, {"Countdown", 20}};
    XR* xr = world_.FindService<XR>();
    const float scale = xr && xr->enabled() ? kStereoText : 1.f;
    GameObject* root = e.overlay.get();
    if (!root || scale == e.textScale) return;
    e.textScale = scale;
    for (auto [name, size] : kSizes)
        if (Transform* t = root->transform().Find(std::string("Panel/") + name))
            if (auto* text = t->gameObject().GetComponent<Text>())
                text->fontSize = int(std::lround(float(size) * scale));
}

// A panel plays to its end even when its placement went with its scene, as the network's
// would; only the Closed event then has no one to hear it.
void HouseAds::RunPanel(Entry& e, const std::shared_ptr<Ad>& ad, float dt, bool touched) {
    e.timer -= dt;
    if (auto* label = e.countdown.get())
        if (auto* text = label->GetComponent<Text>()) text->text = CloseLine(e.timer);
    FitPanel(e);
    bool touchedLater = touched && world_.time().frameCount > e.shownFrame;
    if (e.timer > 0 && !touchedLater) return;
    RemoveOverlay(e);
    e.state = State::Done;
    if (ad) queue_.Post(ad, AdEvent::Closed);
}

// Does no harm when nothing is on the screen. The child references go with the root, since
// destroying it destroys them; the entry's state is left to the caller.
void HouseAds::RemoveOverlay(Entry& e) {
    if (GameObject* o = e.overlay.get()) world_.Destroy(*o);
    e.overlay = nullptr;
    e.countdown = nullptr;
    e.strip = nullptr;
}

bool HouseAds::CoversScreen() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.state == State::Showing && e.kind != AdKind::Banner;
    });
}

// The order of the branches matters. Full-screen ads come first because they run on without their
// ad; after the second branch the ad is known to exist. A touch implies that input was found, so
// the position can be read without another check.
void HouseAds::Pump(float dt) {
    Input* input = world_.FindService<Input>();
    bool touched = input && input->GetMouseButtonDown(0);
    for (Entry& e : entries_) {
        std::shared_ptr<Ad> ad = e.ad.lock();
        if (e.state == State::Showing && e.kind != AdKind::Banner) {
            RunPanel(e, ad, dt, touched);
        } else if (!ad) {
            RemoveOverlay(e);  // a banner leaves the screen with its placement
        } else if (e.state == State::Showing && touched && e.strip &&
                   ScreenRectOf(*e.strip).Contains(input->mousePosition())) {
            // The strip stays up and Showing, so another touch raises the same three events again.
            for (AdEvent event : {AdEvent::Opening, AdEvent::LeavingApplication, AdEvent::Closed})
                queue_.Post(ad, event);
        } else if (e.state == State::Loading && (e.timer -= dt) <= 0) {
            // The timer falls only while Loading: with loadSeconds at 0.5 and turns of 0.25 s, the
            // second turn gets here. A non-empty failure text makes the load fail and becomes the
            // event's message.
            if (config.failure.empty()) {
                e.state = State::Loaded;
                queue_.Post(ad, AdEvent::Loaded);
            } else {
                e.state = State::Failed;
                queue_.Post(ad, AdEvent::FailedToLoad, {config.failure});
            }
        }
    }
    // Delivered after the loop because a handler may create or destroy ads, which would move the
    // entries being walked.
    queue_.Deliver();
    // Entries whose ad is gone and whose overlay is down are forgotten.
    std::erase_if(entries_, [](const Entry& e) { return e.ad.expired() && !e.overlay; });
}

}  // namespace engine
