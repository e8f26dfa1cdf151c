/*
 * Maps an event value to one of an ad's handler fields and calls it, or to a short name for it.
 * The two switches list the events by hand, so a new event needs a case in each; without one Raise
 * does nothing and gives no sign of it.
 */
#include "engine/ads/AdsSdk.h"

namespace engine {

void Ad::Raise(AdEvent event, const AdEventArgs& args) {
    Handler* h = nullptr;
    switch (event) {
        case AdEvent::Loaded:
            h = &OnAdLoaded;
            break;
        case AdEvent::FailedToLoad:
            h = &OnAdFailedToLoad;
            break;
        case AdEvent::Opening:
            h = &OnAdOpening;
            break;
        case AdEvent::Closed:
            h = &OnAdClosed;
            break;
        case AdEvent::LeavingApplication:
            h = &OnAdLeavingApplication;
            break;
    }
    // A copy, so a handler that unsubscribes or replaces itself is safe.
    if (h && *h) {
        Handler call = *h;
        call(*this, args);
    }
}

void Ad::Unsubscribe() {
    OnAdLoaded = nullptr;
    OnAdFailedToLoad = nullptr;
    OnAdOpening = nullptr;
    OnAdClosed = nullptr;
    OnAdLeavingApplication = nullptr;
}

const char* AdEventName(AdEvent event) {
    switch (event) {
        case AdEvent::Loaded:
            return "loaded";
        case AdEvent::FailedToLoad:
            return "failed to load";
        case AdEvent::Opening:
            return "opening";
        case AdEvent::Closed:
            return "closed";
        case AdEvent::LeavingApplication:
            return "leaving application";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "?";
}

}  // namespace engine
