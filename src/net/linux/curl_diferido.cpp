// libcurl loaded on first use instead of at program start. Debian's libcurl drags some thirty
// libraries (TLS, Kerberos, LDAP, RTMP, SSH...) whose loading costs the engine ~15 ms of CPU on
// every scheduled pass, most of which have nothing to ask the network. These definitions stand in
// for the few libcurl entry points the client uses and forward to the library once it is opened.
// The type-checking macros of the header would rewrite the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_escape) easy_escape = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

template <class F>
void tomar(void* lib, const char* nombre, F& destino) {
    destino = reinterpret_cast<F>(dlsym(lib, nombre));
    if (destino == nullptr) {
        std::fprintf(stderr, "libcurl sin %s\n", nombre);
        std::abort();
    }
}

// The library is a hard requirement of the package, so a missing one is fatal, with its reason.
const Curl& curl() {
    static Curl c;
    static std::once_flag una;
    std::call_once(una, [] {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            std::fprintf(stderr, "no pude cargar libcurl: %s\n", dlerror());
            std::abort();
        }
        tomar(lib, "curl_global_init", c.global_init);
        tomar(lib, "curl_easy_init", c.easy_init);
        tomar(lib, "curl_easy_reset", c.easy_reset);
        tomar(lib, "curl_easy_cleanup", c.easy_cleanup);
        tomar(lib, "curl_easy_setopt", c.easy_setopt);
        tomar(lib, "curl_easy_getinfo", c.easy_getinfo);
        tomar(lib, "curl_easy_perform", c.easy_perform);
        tomar(lib, "curl_easy_strerror", c.easy_strerror);
        tomar(lib, "curl_easy_escape", c.easy_escape);
        tomar(lib, "curl_free", c.free);
        tomar(lib, "curl_slist_append", c.slist_append);
        tomar(lib, "curl_slist_free_all", c.slist_free_all);
    });
    return c;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return curl().global_init(flags);
}
CURL* curl_easy_init(void) {
    return curl().easy_init();
}
void curl_easy_reset(CURL* h) {
    curl().easy_reset(h);
}
void curl_easy_cleanup(CURL* h) {
    curl().easy_cleanup(h);
}
CURLcode curl_easy_perform(CURL* h) {
    return curl().easy_perform(h);
}
const char* curl_easy_strerror(CURLcode c) {
    return curl().easy_strerror(c);
}
char* curl_easy_escape(CURL* h, const char* s, int n) {
    return curl().easy_escape(h, s, n);
}
void curl_free(void* p) {
    curl().free(p);
}
curl_slist* curl_slist_append(curl_slist* l, const char* s) {
    return curl().slist_append(l, s);
}
void curl_slist_free_all(curl_slist* l) {
    curl().slist_free_all(l);
}

// Every option takes exactly one argument, whose type follows from the option's number range.
CURLcode curl_easy_setopt(CURL* h, CURLoption opcion, ...) {
    va_list ap;
    va_start(ap, opcion);
    CURLcode r;
    if (opcion < CURLOPTTYPE_OBJECTPOINT) {
        r = curl().easy_setopt(h, opcion, va_arg(ap, long));
    } else if (opcion >= CURLOPTTYPE_OFF_T && opcion < CURLOPTTYPE_BLOB) {
        r = curl().easy_setopt(h, opcion, va_arg(ap, curl_off_t));
    } else {
        r = curl().easy_setopt(h, opcion, va_arg(ap, void*));
    }
    va_end(ap);
    return r;
}

// Every information item is read through one pointer.
CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
    va_list ap;
    va_start(ap, info);
    CURLcode r = curl().easy_getinfo(h, info, va_arg(ap, void*));
    va_end(ap);
    return r;
}

}  // extern "C"
