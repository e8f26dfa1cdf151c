// The browser's HttpGet: the page's fetch() downloads, on the page's main thread, while the
// bundle worker that asked waits for it here. The same limits hold as on the desktop: http and
// https only (the browser follows no other scheme either), a total time, and a size limit that
// stops the stream as soon as it is passed, before the body is kept.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/bundles/HttpGet.h"

namespace engine {

namespace {

// Shared between the waiting worker and the page's script, field by field as 32-bit words.
struct WebTransfer {
    std::atomic<int32_t> state{0};  // 0 running, 1 done, 2 failed
    std::atomic<int32_t> abandon{0};
    int32_t status = 0;
    int32_t tooLarge = 0;
    uint8_t* data = nullptr;  // malloc'd by the page once the body is whole
    int32_t size = 0;
    double received = 0, total = 0;
    char error[200] = {};
};
static_assert(sizeof(std::atomic<int32_t>) == 4);

}  // namespace

bool HttpGet(const std::string& url, const FetchLimits& limits,
             const std::function<bool(double)>& progress, std::string* body, std::string* error) {
    body->clear();
    if (!IsHttpUrl(url)) {
        *error = "only http and https URLs are fetched";
        return false;
    }
    auto* t = new WebTransfer();  // the page may still write to it after a timeout: kept then
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            var t = $0;
            var url = UTF8ToString($1);
            var max = $2;
            var seconds = $3;
            var I32 = function() {
                return new Int32Array(wasmMemory.buffer);
            };
            var F64 = function() {
                return new Float64Array(wasmMemory.buffer);
            };
            // Field offsets of WebTransfer (wasm32): state 0, abandon 4, status 8, tooLarge 12,
            // data 16, size 20, received 24, total 32, error 40.
            var finish = function(ok, why) {
                if (why) stringToUTF8(why, t + 40, 200);
                Atomics.store(I32(), t >> 2, ok ? 1 : 2);
                Atomics.notify(I32(), t >> 2);
            };
            var control = new AbortController();
            var timer = setTimeout(
                function() { control.abort(); }, seconds * 1000);
            fetch(url, {
                signal : control.signal,
                redirect : "follow",
                credentials : "omit",
                cache : "no-store"
            })
                .then(function(response) {
                    I32()[(t + 8) >> 2] = response.status;
                    var landed = String(response.url || url).toLowerCase();
                    if (landed.indexOf("http:") != 0 && landed.indexOf("https:") != 0)
                        throw new Error("redirected away from http(s)");
                    if (response.status != 200) return null;
                    var length = Number(response.headers.get("Content-Length") || 0);
                    F64()[(t + 32) >> 3] = length;
                    if (length > max) {
                        I32()[(t + 12) >> 2] = 1;
                        control.abort();
                        return null;
                    }
                    var reader = response.body.getReader();
                    var chunks = [];
                    var got = 0;
                    var pump = function() {
                        return reader.read().then(function(step) {
                            if (step.done) return chunks;
                            got += step.value.length;
                            F64()[(t + 24) >> 3] = got;
                            if (got > max) {
                                I32()[(t + 12) >> 2] = 1;
                                control.abort();
                                return null;
                            }
                            if (Atomics.load(I32(), (t + 4) >> 2)) {
                                control.abort();
                                return null;
                            }
                            chunks.push(step.value);
                            return pump();
                        });
                    };
                    return pump();
                })
                .then(function(chunks) {
                    clearTimeout(timer);
                    if (!chunks) return finish(false, "");
                    var size = 0;
                    chunks.forEach(function(c) { size += c.length; });
                    var p = _malloc(Math.max(size, 1));
                    var heap = new Uint8Array(wasmMemory.buffer);
                    var at = p;
                    chunks.forEach(function(c) {
                        heap.set(c, at);
                        at += c.length;
                    });
                    I32()[(t + 16) >> 2] = p;
                    I32()[(t + 20) >> 2] = size;
                    finish(true, "");
                })
                .catch(function(e) {
                    clearTimeout(timer);
                    finish(false, control.signal.aborted ? "" : String(e && e.message || e));
                });
        },
        t, url.c_str(), double(limits.maxBytes), limits.totalTimeout);
    // The page answers within its own timeout; the worker waits a little longer than that.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.totalTimeout + 5);
    bool abandoned = false;
    while (t->state.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (progress && !abandoned) {
            const double total = t->total, got = t->received;
            const double fraction = total > 0 ? std::min(1.0, got / total) : 0.0;
            if (!progress(fraction)) {
                abandoned = true;
                t->abandon.store(1);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "timed out";
            return false;  // the transfer stays allocated: the page may still write to it
        }
    }
    std::unique_ptr<WebTransfer> owned(t);
    auto fail = [&](std::string what) {
        std::free(t->data);
        body->clear();
        *error = std::move(what);
        return false;
    };
    if (t->tooLarge)
        return fail("larger than the limit of " + std::to_string(limits.maxBytes) + " bytes");
    if (abandoned) return fail("the download was abandoned");
    if (t->state.load() == 2) {
        if (t->status != 0 && t->status != 200)
            return fail("the server answered HTTP " + std::to_string(t->status));
        return fail(t->error[0] ? std::string(t->error) : std::string("timed out"));
    }
    if (t->status != 200) return fail("the server answered HTTP " + std::to_string(t->status));
    body->assign(reinterpret_cast<const char*>(t->data), size_t(t->size));
    std::free(t->data);
    if (progress) progress(1.0);
    return true;
}

}  // namespace engine
