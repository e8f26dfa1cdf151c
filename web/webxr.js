// The page's side of a headset's session (WebXR), run before the program starts: the page's
// "VR" button calls Module.deadgazeEnterVr() from its click. While the session runs its own
// animation frames drive the game's frames (the page's are held), and before each one
// Module.deadgazeXr holds what the session said: the head's pose, the framebuffer and each
// view's viewport, its view from the head and its projection. The game draws the views itself,
// with no lens distortion of its own; the session's select is the screen's touch; when the
// session ends the page's frames take over again.
(function() {
  if (typeof document === "undefined") return;  // the program's worker threads
  var xr = {active: false, orientation: [0, 0, 0, 1], position: null, framebuffer: 0,
            width: 1, height: 1, views: []};
  Module["deadgazeXr"] = xr;
  var session = null, space = null, framebufferId = 0, canvasSize = null, held = false;
  function hold(on) {
    if (held === on) return;
    held = on;
    Module["_deadgaze_page_frames_held"](on ? 1 : 0);
  }

  // a * b of two column-major 4x4 matrices.
  function multiply(a, b) {
    var out = new Float32Array(16);
    for (var c = 0; c < 4; ++c)
      for (var r = 0; r < 4; ++r) {
        var sum = 0;
        for (var k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
        out[c * 4 + r] = sum;
      }
    return out;
  }

  // The GL library's number for the layer's framebuffer (0: the canvas's own).
  function framebufferNumber(framebuffer) {
    if (!framebuffer) return 0;
    if (!framebuffer.name) {
      framebufferId = GL.getNewId(GL.framebuffers);
      framebuffer.name = framebufferId;
      GL.framebuffers[framebufferId] = framebuffer;
    }
    return framebuffer.name;
  }

  function onFrame(time, frame) {
    if (frame.session !== session) return;
    session.requestAnimationFrame(onFrame);
    var layer = session.renderState.baseLayer;
    var pose = layer ? frame.getViewerPose(space) : null;
    if (pose) {  // without one (tracking lost for a moment) the last pose and views stay
      var o = pose.transform.orientation, p = pose.transform.position;
      xr.orientation = [o.x, o.y, o.z, o.w];
      xr.position = [p.x, p.y, p.z];
      xr.framebuffer = framebufferNumber(layer.framebuffer);
      xr.width = layer.framebufferWidth;
      xr.height = layer.framebufferHeight;
      var head = pose.transform.matrix;
      xr.views = Array.prototype.slice.call(pose.views, 0, 2).map(function(view) {
        var v = layer.getViewport(view);
        return {viewport: [v.x, v.y, v.width, v.height],
                view: multiply(view.transform.inverse.matrix, head),
                projection: view.projectionMatrix};
      });
      xr.active = xr.views.length > 0;
    }
    Module["deadgazeXrFrames"] = (Module["deadgazeXrFrames"] || 0) + 1;
    try {
      Module["_deadgaze_page_frame"]();
    } catch (e) {
      // The game's loop ended in this frame: the program has exited, and the session with it.
      if (session) session.end().catch(function() {});
      held = false;  // nothing to give the frames back to
      if (e !== "unwind" && !(typeof ExitStatus !== "undefined" && e instanceof ExitStatus)) throw e;
    }
  }

  // The headset's select (its button or trigger) is the screen's touch: a press in the middle
  // of the canvas, where the gaze is (the pointer is moved there first: a press lands where
  // the pointer is).
  function press(type) {
    var canvas = Module["canvas"], r = canvas.getBoundingClientRect();
    var at = {bubbles: true, cancelable: true, view: window, button: 0,
              buttons: type === "mousedown" ? 1 : 0,
              clientX: r.left + r.width / 2, clientY: r.top + r.height / 2};
    canvas.dispatchEvent(new MouseEvent("mousemove", at));
    canvas.dispatchEvent(new MouseEvent(type, at));
  }

  function ended() {
    xr.active = false;
    xr.views = [];
    session = null;
    space = null;
    if (framebufferId) GL.framebuffers[framebufferId] = null;
    framebufferId = 0;
    // A headset that presented the canvas itself may have resized it for its eyes.
    var canvas = Module["canvas"];
    if (canvasSize && (canvas.width !== canvasSize[0] || canvas.height !== canvasSize[1])) {
      canvas.width = canvasSize[0];
      canvas.height = canvasSize[1];
    }
    canvasSize = null;
    hold(false);
    if (Module["deadgazeOnVrEnd"]) Module["deadgazeOnVrEnd"]();
  }

  // True (a promise of it) where the browser offers an immersive headset.
  Module["deadgazeVrOffered"] = function() {
    if (!navigator.xr || !navigator.xr.isSessionSupported) return Promise.resolve(false);
    return navigator.xr.isSessionSupported("immersive-vr").catch(function() { return false; });
  };

  // Starts the session; call it from the player's click (the browser asks for one).
  Module["deadgazeEnterVr"] = function() {
    if (session) return Promise.resolve();
    return navigator.xr.requestSession("immersive-vr").then(function(s) {
      session = s;
      s.addEventListener("end", ended);
      s.addEventListener("selectstart", function() { press("mousedown"); });
      s.addEventListener("selectend", function() { press("mouseup"); });
      var gl = Module["ctx"] || (typeof GLctx !== "undefined" ? GLctx : null);
      if (!gl) {
        s.end();
        throw new Error("the game has no GL context yet");
      }
      return Promise.resolve(gl.makeXRCompatible ? gl.makeXRCompatible() : null).then(function() {
        canvasSize = [Module["canvas"].width, Module["canvas"].height];
        // A layer on the canvas's own surface takes the framebuffer bound as it is made.
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        s.updateRenderState({baseLayer: new XRWebGLLayer(s, gl, {antialias: false})});
        return s.requestReferenceSpace("local");
      }).then(function(reference) {
        space = reference;
        hold(true);
        s.requestAnimationFrame(onFrame);
      }).catch(function(e) {
        s.end().catch(function() {});
        throw e;
      });
    });
  };

  Module["deadgazeExitVr"] = function() {
    return session ? session.end() : Promise.resolve();
  };
})();
