#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <future>

#include "engine/core/frame_loop.h"
#include "engine/window/window.h"
#include "gl_driver.h"

namespace engine::window {
namespace {

// An EGL display of its own on Mesa's surfaceless platform: initialising it loads the driver and
// LLVM that the window's display loads next, without touching the window's X connection. Held
// until the window's context holds them too, so that they stay loaded.
struct Preload {
    std::future<void> loading;
    void* library = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    PFNEGLTERMINATEPROC terminate = nullptr;
};

Preload& ThePreload() {
    static Preload preload;
    return preload;
}

}  // namespace

void PreloadGlDriver() {
    Preload& p = ThePreload();
    if (p.loading.valid())
        return;
    p.loading = RunAside([&p] {
        p.library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!p.library)
            return;
        const auto getProc =
            reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(p.library, "eglGetProcAddress"));
        const auto getDisplay =
            getProc ? reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"))
                    : nullptr;
        const auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(p.library, "eglInitialize"));
        p.terminate = reinterpret_cast<PFNEGLTERMINATEPROC>(dlsym(p.library, "eglTerminate"));
        if (!getDisplay || !initialize || !p.terminate)
            return;
        const EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && initialize(display, nullptr, nullptr))
            p.display = display;
    });
}

void ReleaseGlDriverPreload() {
    Preload& p = ThePreload();
    if (!p.loading.valid())
        return;
    p.loading.get();
    if (p.display != EGL_NO_DISPLAY)
        p.terminate(p.display);
    p.display = EGL_NO_DISPLAY;
    if (p.library)
        dlclose(p.library);
    p.library = nullptr;
}

}  // namespace engine::window
