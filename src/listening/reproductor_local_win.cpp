// This computer's players on Windows: the system media session, which every player that shows in
// the system's media controls feeds (Windows.Media.Control's session manager). mingw-w64 has no
// header for these WinRT interfaces, so the few used are declared here, in their documented method
// order, with their documented identifiers; the identifiers of the generic instances (the event
// handlers) are derived from their type signatures as WinRT derives them. combase is opened at run
// time: without it, or without the session manager (Windows before 1809, Wine), listening is "not
// available" and the timer's passes are all there is. Which session counts and when a change is
// acted on are the shared decisions of reproductores.
#include <windows.h>

#include <asyncinfo.h>
#include <eventtoken.h>
#include <hstring.h>
#include <inspectable.h>
#include <objidl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/archivos.hpp"
#include "foundation/rutas.hpp"
#include "listening/arte_del_reproductor.hpp"
#include "listening/reproductor_local.hpp"
#include "listening/reproductores.hpp"

namespace reproductor_local {

// The interfaces live outside the anonymous namespace: the system's objects implement them, and a
// type of internal linkage that nothing in this file implements lets the compiler conclude that no
// call through it can happen, and drop the calls.
namespace winrt {

// ---- The interfaces, as the system lays them out ----------------------------------------------

// IAsyncOperation<T>, whatever T: the result is read as an interface pointer.
struct IOperacion : IInspectable {
    // Not used here, since resultado polls the state instead of registering a completion handler;
    // the declaration keeps GetResults in its slot.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* manejador) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** manejador) = 0;
    // Gives a reference that the caller must release. What it points to depends on the operation,
    // so each caller of resultado casts to the interface it expects.
    virtual HRESULT STDMETHODCALLTYPE GetResults(void** resultado) = 0;
};

// IVectorView<GlobalSystemMediaTransportControlsSession>.
struct IVistaDeSesiones : IInspectable {
    // Hands out a reference of its own on each call, even for a session already held; leer has to
    // release it or keep it.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 indice, void** elemento) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* tamano) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(void* elemento, UINT32* indice, boolean* hallado) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 desde, UINT32 capacidad, void** elementos,
                                              UINT32* cuantos) = 0;
};

// IGlobalSystemMediaTransportControlsSessionMediaProperties {68856cf6-adb4-54b2-ac16-05837907acb6}
struct IPropiedades : IInspectable {
    // Like the other text getters, gives a string the caller owns; utf8 deletes it after
    // converting it. Declaration order is the call table, so a method may not be moved or removed
    // even when nothing calls it.
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subtitle(HSTRING* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTitle(HSTRING* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TrackNumber(INT32* v) = 0;
    // Read through IInspectable because nothing here uses the value: a slot only needs its place
    // in the table, not an exact result type.
    virtual HRESULT STDMETHODCALLTYPE get_Genres(IInspectable** v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTrackCount(INT32* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackType(IInspectable** v) = 0;
    // Left empty by a session without an image. The object is asked for IReferenciaDeFlujo before
    // use, as miniatura does.
    virtual HRESULT STDMETHODCALLTYPE get_Thumbnail(IInspectable** v) = 0;
};

// Windows.Storage.Streams.IRandomAccessStreamReference {33ee3134-1dd6-4e3a-8067-d1c162e8642b}: the
// thumbnail, opened as a stream.
struct IReferenciaDeFlujo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE OpenReadAsync(IOperacion** op) = 0;
};

// IGlobalSystemMediaTransportControlsSessionPlaybackInfo {94b4b6cf-e8ba-51ad-87a7-c10ade106127}
struct IReproduccion : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Controls(IInspectable** v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(INT32* v) = 0;
};

// GlobalSystemMediaTransportControlsSessionPlaybackStatus: Closed 0, Opened 1, Changing 2,
// Stopped 3, Playing 4, Paused 5.
constexpr INT32 SONANDO = 4;
// releer tells apart only these two values; the other states, 0 to 3, count as stopped.
constexpr INT32 EN_PAUSA = 5;

// IGlobalSystemMediaTransportControlsSession {7148c835-9b14-5ae2-ab85-dc9b1c14e1a8}. The fifteen
// control requests between GetPlaybackInfo and the events are never called here; each takes one
// slot.
struct ISesion : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_SourceAppUserModelId(HSTRING* v) = 0;
    // Only starts the request. The properties come from resultado, which limits how long a player
    // can keep the listener waiting.
    virtual HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(IOperacion** op) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimelineProperties(IInspectable** v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlaybackInfo(IReproduccion** v) = 0;
    // The signatures of these fifteen are not the real ones, which does no harm while they are not
    // called. Their number matters: one fewer and every event method below would call its
    // neighbour.
    virtual HRESULT STDMETHODCALLTYPE control_1() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_2() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_3() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_4() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_5() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_6() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_7() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_8() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_9() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_10() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_11() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_12() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_13() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_14() = 0;
    virtual HRESULT STDMETHODCALLTYPE control_15() = 0;
    // The timeline events are not subscribed to: position in the track does not take part in any
    // decision here, and they would wake the listener for nothing.
    virtual HRESULT STDMETHODCALLTYPE add_TimelinePropertiesChanged(IUnknown* h,
                                                                    EventRegistrationToken* t) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_TimelinePropertiesChanged(EventRegistrationToken t) = 0;
    // The token it fills is the only way to unsubscribe later, so Seguida keeps it beside a flag
    // telling whether it was really given.
    virtual HRESULT STDMETHODCALLTYPE add_PlaybackInfoChanged(IUnknown* h,
                                                              EventRegistrationToken* t) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PlaybackInfoChanged(EventRegistrationToken t) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MediaPropertiesChanged(IUnknown* h,
                                                                 EventRegistrationToken* t) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MediaPropertiesChanged(EventRegistrationToken t) = 0;
};

// IGlobalSystemMediaTransportControlsSessionManager {cace8eac-e86e-504a-ab31-5ff8ff1bce49}
struct IAdministrador : IInspectable {
    // Not called: leer walks all the sessions and leaves the choice to
    // reproductores::lo_que_suena.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSession(ISesion** v) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSessions(IVistaDeSesiones** v) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_CurrentSessionChanged(IUnknown* h,
                                                                EventRegistrationToken* t) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_CurrentSessionChanged(EventRegistrationToken t) = 0;
    // Tells of sessions that come or go. Changes inside a session arrive through that session's
    // own events, which seguir subscribes to.
    virtual HRESULT STDMETHODCALLTYPE add_SessionsChanged(IUnknown* h,
                                                          EventRegistrationToken* t) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SessionsChanged(EventRegistrationToken t) = 0;
};

// IGlobalSystemMediaTransportControlsSessionManagerStatics {2050c4ee-11a0-57de-aed7-c97c70338245}
struct IEstaticas : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestAsync(IOperacion** op) = 0;
};

// Asked of the activation factory in abrir. It must match the IEstaticas declaration, since the
// pointer received is used as that type without further checks.
constexpr GUID IID_ESTATICAS = {
    0x2050c4ee, 0x11a0, 0x57de, {0xae, 0xd7, 0xc9, 0x7c, 0x70, 0x33, 0x82, 0x45}};
constexpr GUID IID_REFERENCIA_DE_FLUJO = {
    0x33ee3134, 0x1dd6, 0x4e3a, {0x80, 0x67, 0xd1, 0xc1, 0x62, 0xe8, 0x64, 0x2b}};
// COM's IStream, the form in which miniatura reads the thumbnail.
constexpr GUID IID_FLUJO_COM = {
    0x0000000c, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// IAsyncInfo, which every WinRT asynchronous operation also implements; it carries the state and
// Cancel that resultado needs.
constexpr GUID IID_ASINCRONO = {
    0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_DESCONOCIDO = {
    0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// IAgileObject, a marker without methods: an object answering to it may be called directly from
// any thread, without a proxy.
constexpr GUID IID_AGIL = {
    0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
// TypedEventHandler<SessionManager, SessionsChangedEventArgs>
constexpr GUID IID_AL_CAMBIAR_SESIONES = {
    0x2e2a8630, 0xdc8c, 0x530a, {0x97, 0x46, 0xbc, 0x98, 0x4d, 0x4b, 0x02, 0x9e}};
// TypedEventHandler<Session, MediaPropertiesChangedEventArgs>
constexpr GUID IID_AL_CAMBIAR_TEMA = {
    0x0f2ce2b7, 0xafa7, 0x5ed0, {0x8c, 0xb6, 0x8c, 0x40, 0xcf, 0x9b, 0x3a, 0x5f}};
// TypedEventHandler<Session, PlaybackInfoChangedEventArgs>
constexpr GUID IID_AL_CAMBIAR_ESTADO = {
    0x2bdf1426, 0xd41f, 0x5896, {0x89, 0x7f, 0xef, 0xc0, 0xb0, 0xfa, 0x73, 0x92}};

// The runtime class whose activation factory gives IEstaticas.
constexpr const wchar_t* CLASE =
    L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

// Files the sessions' thumbnails go to, one per session, reused in turn.
constexpr int RANURAS = 8;

// Longest wait for the session manager itself.
constexpr int ESPERA_ADMINISTRADOR_MS = 5000;

}  // namespace winrt

namespace {

using namespace winrt;

// ---- combase, opened on first use -------------------------------------------------------------

struct Combase {
    // Takes the apartment type as a plain int, the size of the enumeration in the system's own
    // declaration.
    HRESULT(WINAPI* RoInitialize)(int) = nullptr;
    HRESULT(WINAPI* RoGetActivationFactory)(HSTRING, REFIID, void**) = nullptr;
    HRESULT(WINAPI* WindowsCreateString)
    (const wchar_t*, UINT32, HSTRING*) = nullptr;
    HRESULT(WINAPI* WindowsDeleteString)(HSTRING) = nullptr;
    const wchar_t*(WINAPI* WindowsGetStringRawBuffer)(HSTRING, UINT32*) = nullptr;
};

// Looks up one function and stores it with the type of the field it goes to. When the function is
// missing, `destino` is left as it was.
template <class F>
bool cargar(HMODULE m, const char* nombre, F& destino) {
    const FARPROC p = GetProcAddress(m, nombre);
    if (p == nullptr) return false;
    // The step through void* avoids the compiler's warning about casting between unrelated
    // function types.
    destino = reinterpret_cast<F>(reinterpret_cast<void*>(p));
    return true;
}

// Gives the function table, or nullptr with the reason in `motivo`. The attempt is made once per
// process and its outcome kept, so a failure is not tried again, yet each failing call still gets
// its reason.
const Combase* combase(std::string& motivo) {
    static const Combase* cargado = []() -> const Combase* {
        const HMODULE m = LoadLibraryW(L"combase.dll");
        if (m == nullptr) return nullptr;
        // Static so that the address returned stays valid after the lambda ends. The library is
        // not freed either, because these pointers lead into it.
        static Combase c;
        // All five or nothing: a table with a missing function is never handed out, so users of
        // Combase need not check each pointer.
        if (!cargar(m, "RoInitialize", c.RoInitialize) ||
            !cargar(m, "RoGetActivationFactory", c.RoGetActivationFactory) ||
            !cargar(m, "WindowsCreateString", c.WindowsCreateString) ||
            !cargar(m, "WindowsDeleteString", c.WindowsDeleteString) ||
            !cargar(m, "WindowsGetStringRawBuffer", c.WindowsGetStringRawBuffer))
            return nullptr;
        return &c;
    }();
    if (cargado == nullptr) motivo = "no disponible en este sistema (no hay combase)";
    return cargado;
}

// shcore's bridge from a WinRT stream to a COM one, opened on first use; nullptr without it.
using SobreFlujo = HRESULT(WINAPI*)(IUnknown*, REFIID, void**);
// The outcome is kept, failure included. Without the bridge only the thumbnails are lost:
// miniatura gives "" and the rest of the reading goes on.
SobreFlujo sobre_flujo() {
    static const SobreFlujo f = []() -> SobreFlujo {
        const HMODULE m = LoadLibraryW(L"shcore.dll");
        SobreFlujo r = nullptr;
        if (m == nullptr || !cargar(m, "CreateStreamOverRandomAccessStream", r)) return nullptr;
        return r;
    }();
    return f;
}

// An interface pointer released at the end.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // A copy would release the same reference twice, so ownership can only be moved.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~Ref() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
    // For calls that write a pointer they hand over. It does not release what is already held, so
    // it must be used on an empty Ref.
    T** poner() { return &p; }
};

// Eight digits with leading zeros, as Windows codes are usually written: E_NOINTERFACE gives
// "0x80004002". The cast matters because HRESULT is signed.
std::string hex(HRESULT h) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08lX", static_cast<unsigned long>(h));
    return t;
}

// A WinRT string as UTF-8, at most `maximo` characters read (a longer one is refused by the shared
// rules for its size, so reading all of it would be wasted).
std::string utf8(const Combase& cb, HSTRING h, std::size_t maximo) {
    // In WinRT a null HSTRING is the empty string, not an error, and there is nothing to delete.
    if (h == nullptr) return {};
    UINT32 largo = 0;
    const wchar_t* w = cb.WindowsGetStringRawBuffer(h, &largo);
    const int n = static_cast<int>(std::min<std::size_t>(largo, maximo));
    std::string r;
    if (w != nullptr && n > 0) {
        // The first call only measures and the second writes. The length is passed explicitly, so
        // no terminator is counted; a surrogate pair split by the cut becomes a replacement
        // character instead of making the conversion fail.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
        r.resize(static_cast<std::size_t>(std::max(bytes, 0)));
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, r.data(), bytes, nullptr, nullptr);
    }
    cb.WindowsDeleteString(h);
    return r;
}

// Waits for an asynchronous operation for at most `espera_ms` and takes its result; nullptr and the
// reason in `motivo` otherwise.
void* resultado(IOperacion* op, int espera_ms, std::string& motivo) {
    Ref<IAsyncInfo> info;
    if (FAILED(op->QueryInterface(IID_ASINCRONO, reinterpret_cast<void**>(info.poner())))) {
        motivo = "la operacion no dice su estado";
        return nullptr;
    }
    // Counted on the steady clock, so setting the computer's time neither shortens nor lengthens
    // the wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera_ms);
    AsyncStatus estado = AsyncStatus::Started;
    // The state is looked at before the clock, so an operation that has just finished is taken
    // even at the limit. If the state cannot be read, the loop ends and the check below reports a
    // failure.
    while (SUCCEEDED(info->get_Status(&estado)) && estado == AsyncStatus::Started) {
        if (std::chrono::steady_clock::now() >= limite) {
            info->Cancel();
            motivo = "no contesto a tiempo";
            return nullptr;
        }
        // Ten milliseconds between looks: a wait of 500 ms makes about 50 of them at most, and an
        // answer is noticed soon after it arrives.
        Sleep(10);
    }
    void* r = nullptr;
    // Covers cancelled and failed operations as well as a completed one that yields nothing, so a
    // result that is returned is never null.
    if (estado != AsyncStatus::Completed || FAILED(op->GetResults(&r)) || r == nullptr) {
        motivo = "la operacion fallo";
        return nullptr;
    }
    return r;
}

// A handler of one event: it only wakes the listener, which reads everything afresh.
class Aviso final : public IUnknown {
  public:
    Aviso(HANDLE evento, const GUID& iid) : evento_(evento), iid_(iid) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** p) override {
        if (p == nullptr) return E_POINTER;
        // Answers to the one handler type it was made for. Each event asks for its own identifier,
        // so one object cannot serve two kinds of event.
        if (IsEqualGUID(iid, iid_) || IsEqualGUID(iid, IID_DESCONOCIDO) ||
            IsEqualGUID(iid, IID_AGIL)) {
            *p = this;
            AddRef();
            return S_OK;
        }
        *p = nullptr;
        return E_NOINTERFACE;
    }
    // Atomic because the system may hold and release the handler from its own threads while the
    // listener does the same.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++cuenta_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --cuenta_;
        if (n == 0) delete this;
        return n;
    }
    // TypedEventHandler<TSender, TArgs>::Invoke, the slot after IUnknown's.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, IInspectable*) {
        // Does no reading here: this runs on a thread of the system, while the list of sessions
        // belongs to the listener's thread and has no lock.
        SetEvent(evento_);
        return S_OK;
    }

  private:
    // Private, so that only Release can destroy the object and nobody can put one on the stack.
    ~Aviso() = default;
    HANDLE evento_;
    GUID iid_;
    // Starts at one, the reference of whoever creates it; that one is released once the event has
    // been subscribed to.
    std::atomic<ULONG> cuenta_{1};
};

// Seconds on the steady clock, from an arbitrary origin: good only for comparing with other values
// of this function. Session changes, decisions and the timer's passes all use it, so they can be
// compared with each other.
double ahora_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One session as followed: its pointer (held), its events, and what it said last.
struct Seguida {
    ISesion* sesion = nullptr;
    EventRegistrationToken tema{}, estado{};
    bool con_tema = false, con_estado = false;
    reproductores::Sesion visto;
    int ranura = 0;  // which file its thumbnail goes to
    // The notices from the last reading, kept so that the same complaint about a player is not
    // logged on every event.
    std::vector<std::string> avisos;
};

class Sesiones {
  public:
    // Both are kept as references, so the table and the caller's function must outlive this
    // object.
    Sesiones(const Combase& cb, const Avisar& avisar) : cb_(cb), avisar_(avisar) {}
    Sesiones(const Sesiones&) = delete;
    Sesiones& operator=(const Sesiones&) = delete;
    // Unsubscribes everything before closing the event the handlers signal. The manager itself is
    // released afterwards, when its member is destroyed, so it is still there for the
    // unsubscribing.
    ~Sesiones() {
        if (administrador_.p != nullptr && con_sesiones_)
            administrador_->remove_SessionsChanged(token_sesiones_);
        for (auto& [nombre, s] : lista_) soltar(s);
        if (evento_ != nullptr) CloseHandle(evento_);
    }

    // The session manager, and its event when `escuchar`.
    bool abrir(bool escuchar, std::string& motivo) {
        const HRESULT inicio = cb_.RoInitialize(1);  // the multithreaded apartment
        // RPC_E_CHANGED_MODE means the thread already belongs to an apartment of the other kind.
        // COM is running then, so the work can go on.
        if (FAILED(inicio) && inicio != RPC_E_CHANGED_MODE) {
            motivo = "no disponible en este sistema (RoInitialize " + hex(inicio) + ")";
            return false;
        }
        HSTRING clase = nullptr;
        if (FAILED(cb_.WindowsCreateString(CLASE, static_cast<UINT32>(wcslen(CLASE)), &clase))) {
            motivo = "sin memoria";
            return false;
        }
        Ref<IEstaticas> estaticas;
        const HRESULT h = cb_.RoGetActivationFactory(clase, IID_ESTATICAS,
                                                     reinterpret_cast<void**>(estaticas.poner()));
        // Deleted before the outcome is looked at, so the failing path does not leave it behind.
        cb_.WindowsDeleteString(clase);
        if (FAILED(h)) {
            motivo = "no disponible en este sistema (no hay sesion multimedia, " + hex(h) + ")";
            return false;
        }
        Ref<IOperacion> op;
        if (FAILED(estaticas->RequestAsync(op.poner()))) {
            motivo = "no disponible en este sistema (la sesion multimedia no contesta)";
            return false;
        }
        std::string fallo;
        // Takes over the reference that resultado gives; the member releases it at the end.
        administrador_.p =
            static_cast<IAdministrador*>(resultado(op.p, ESPERA_ADMINISTRADOR_MS, fallo));
        if (administrador_.p == nullptr) {
            motivo = "no disponible en este sistema (la sesion multimedia " + fallo + ")";
            return false;
        }
        // Asking once needs no event. evento_ stays null, and that is what tells seguir not to
        // subscribe to anything.
        if (!escuchar) return true;
        // Resets itself on waking a wait and starts unsignalled. Several changes before the next
        // wait merge into one wake, which is enough because leer reads everything again.
        evento_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (evento_ == nullptr) {
            motivo = "no pude crear un evento";
            return false;
        }
        auto* aviso = new Aviso(evento_, IID_AL_CAMBIAR_SESIONES);
        con_sesiones_ = SUCCEEDED(administrador_->add_SessionsChanged(aviso, &token_sesiones_));
        // Gives up the creator's reference; from here the subscription keeps the handler alive. If
        // subscribing failed, this destroys it.
        aviso->Release();
        if (!con_sesiones_) {
            motivo = "la sesion multimedia no me deja escuchar";
            return false;
        }
        return true;
    }

    HANDLE evento() const { return evento_; }

    // Every session read afresh; sessions gone are let go, new ones followed. A session is known by
    // its application's name (the second one of an application by "#2", and so on), so that what it
    // said last, and when, outlives the pointer the manager hands out.
    void leer() {
        Ref<IVistaDeSesiones> vista;
        UINT32 n = 0;
        const HRESULT h = administrador_.p->GetSessions(vista.poner());
        if (FAILED(h) || vista.p == nullptr || FAILED(vista->get_Size(&n))) {
            // The list stays as it was: a failed query does not mean that the players have gone.
            avisar_("escucha: la sesion multimedia no dio sus reproductores");
            return;
        }
        std::map<std::string, int> por_nombre;
        std::map<std::string, bool> presentes;
        for (UINT32 i = 0; i < n; ++i) {
            ISesion* s = nullptr;
            if (FAILED(vista->GetAt(i, reinterpret_cast<void**>(&s))) || s == nullptr) continue;
            HSTRING aumid = nullptr;
            std::string nombre = SUCCEEDED(s->get_SourceAppUserModelId(&aumid))
                                     ? utf8(cb_, aumid, reproductores::LARGO_MAXIMO)
                                     : std::string();
            if (nombre.empty()) nombre = "?";
            // Counts how often the name has appeared in this pass. Two sessions of "app.exe"
            // become "app.exe" and "app.exe#2", in the order the manager lists them.
            const int vez = ++por_nombre[nombre];
            if (vez > 1) nombre += "#" + std::to_string(vez);
            presentes[nombre] = true;
            Seguida& seguida = lista_[nombre];
            // The same object as last time: its subscriptions are still good, and only the extra
            // reference from GetAt has to go.
            if (seguida.sesion == s) {
                s->Release();  // held already
            } else {
                // A known name with another pointer keeps its history and its file, and only the
                // old object is let go. A new name takes the next file: the first eight get 0 to
                // 7, the ninth 0 again.
                if (seguida.sesion != nullptr)
                    soltar(seguida);
                else
                    seguida.ranura = siguiente_ranura_++ % RANURAS;
                // Keeps the reference from GetAt, so no AddRef is needed; soltar releases it.
                seguida.sesion = s;
                // Subscribing comes before reading: a change that happens in between signals the
                // event and causes another reading, instead of being missed.
                seguir(seguida);
            }
            seguida.visto.nombre = nombre;
            releer(seguida);
        }
        for (auto it = lista_.begin(); it != lista_.end();) {
            // A session that GetAt could not give in this pass counts as gone too, and what it
            // said last goes with it.
            if (presentes.count(it->first) == 0) {
                soltar(it->second);
                it = lista_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Copies, in order of name because the list is a map, not in the manager's order.
    std::vector<reproductores::Sesion> sesiones() const {
        std::vector<reproductores::Sesion> r;
        for (const auto& [nombre, s] : lista_) r.push_back(s.visto);
        return r;
    }

  private:
    // A subscription that fails is not fatal: its flag stays false, and the session is still read
    // whenever something else wakes the listener.
    void seguir(Seguida& s) {
        if (evento_ == nullptr) return;
        auto* tema = new Aviso(evento_, IID_AL_CAMBIAR_TEMA);
        s.con_tema = SUCCEEDED(s.sesion->add_MediaPropertiesChanged(tema, &s.tema));
        tema->Release();
        auto* estado = new Aviso(evento_, IID_AL_CAMBIAR_ESTADO);
        s.con_estado = SUCCEEDED(s.sesion->add_PlaybackInfoChanged(estado, &s.estado));
        estado->Release();
    }

    // Unsubscribes while the pointer is still held, then releases it; `s.sesion` must not be null.
    // What was seen, the file number and the notices stay, so the entry can follow another object.
    static void soltar(Seguida& s) {
        if (s.con_tema) s.sesion->remove_MediaPropertiesChanged(s.tema);
        if (s.con_estado) s.sesion->remove_PlaybackInfoChanged(s.estado);
        s.sesion->Release();
        s.sesion = nullptr;
        s.con_tema = s.con_estado = false;
    }

    // Reads state and track again, and compares them with the previous reading to date the change.
    // May wait for the player, once for the properties and once for the thumbnail, each up to
    // ESPERA_RESPUESTA_MS.
    void releer(Seguida& s) {
        auto& v = s.visto;
        const auto antes_estado = v.estado;
        const auto antes_tema = v.tema;
        Ref<IReproduccion> info;
        INT32 estado = 0;
        if (SUCCEEDED(s.sesion->GetPlaybackInfo(info.poner())) && info.p != nullptr &&
            SUCCEEDED(info->get_PlaybackStatus(&estado)))
            v.estado = estado == SONANDO    ? reproductores::Estado::sonando
                       : estado == EN_PAUSA ? reproductores::Estado::pausa
                                            : reproductores::Estado::parado;
        else
            v.estado = reproductores::Estado::parado;

        std::vector<std::string> avisos;
        Ref<IOperacion> op;
        // The reason when the request cannot even be started; resultado replaces it when the
        // waiting fails.
        std::string fallo = "no dio su tema";
        IPropiedades* p = nullptr;
        if (SUCCEEDED(s.sesion->TryGetMediaPropertiesAsync(op.poner())) && op.p != nullptr)
            p = static_cast<IPropiedades*>(resultado(op.p, ESPERA_RESPUESTA_MS, fallo));
        if (p == nullptr) {
            avisar_("escucha: " + v.nombre + " " + fallo + ", no lo cuento");
            // Without its track the session keeps its state but has nothing to show. Losing a
            // track that was known counts as a change below.
            v.tema.reset();
        } else {
            Ref<IPropiedades> propiedades;
            // From here the Ref releases the properties, whichever way the block ends; `p` is only
            // borrowed by the calls that follow.
            propiedades.p = p;
            // Reads one text property, chosen by the method passed in. A getter that fails gives
            // an empty text, leaving the shared rules to judge it.
            const auto campo = [&](HRESULT (STDMETHODCALLTYPE IPropiedades::*metodo)(HSTRING*)) {
                HSTRING h = nullptr;
                reproductores::Valor valor;
                valor.tipo = reproductores::Valor::Tipo::texto;
                // One character more than the limit is read, so that a text which is too long
                // still arrives too long and is not mistaken for one that fits.
                valor.textos = {SUCCEEDED((p->*metodo)(&h))
                                    ? utf8(cb_, h, reproductores::LARGO_RECHAZO + 1)
                                    : std::string()};
                return valor;
            };
            // The names are those MPRIS uses on Linux, so that one reader, leer_metadatos, applies
            // the same rules on both systems.
            const reproductores::Metadatos m = {
                {"xesam:artist", campo(&IPropiedades::get_Artist)},
                {"xesam:album", campo(&IPropiedades::get_AlbumTitle)},
                {"xesam:title", campo(&IPropiedades::get_Title)}};
            v.tema = reproductores::leer_metadatos(m, avisos);
            // The thumbnail is read once per track, not on every event of the session.
            const auto sin_imagen = [](std::optional<datos::Sonando> t) {
                // Works on a copy, so that two readings can be compared by everything except the
                // image, which the new reading does not have yet.
                if (t) t->arte.clear();
                return t;
            };
            // Equality with a track that exists means the previous one exists too, so reading its
            // image is valid. The address is carried over even when empty.
            if (v.tema && sin_imagen(v.tema) == sin_imagen(antes_tema))
                v.tema->arte = antes_tema->arte;
            else if (v.tema)
                v.tema->arte = miniatura(*p, s);
        }
        // A reading that fails leaves the notices empty, so they are logged again if they return
        // later.
        if (avisos != s.avisos) {
            for (const auto& a : avisos) avisar_("escucha: " + v.nombre + ": " + a);
            s.avisos = avisos;
        }
        // An event that changes neither state nor track leaves the old time in place, so repeated
        // notifications do not make a session look more recent.
        if (v.estado != antes_estado || v.tema != antes_tema) v.cambio = ahora_s();
    }

    // The session's thumbnail kept as a file of the data folder, and its address; "" when it has
    // none or it cannot be read. Its size is looked at before a byte is read.
    std::string miniatura(IPropiedades& p, Seguida& s) {
        Ref<IReferenciaDeFlujo> referencia;
        {
            Ref<IInspectable> dada;
            if (FAILED(p.get_Thumbnail(dada.poner())) || dada.p == nullptr ||
                FAILED(dada->QueryInterface(IID_REFERENCIA_DE_FLUJO,
                                            reinterpret_cast<void**>(referencia.poner()))))
                return {};
        }
        // From here each failure gives "" and the track goes on without an image. Only a refused
        // size is logged.
        const SobreFlujo puente = sobre_flujo();
        Ref<IOperacion> op;
        if (puente == nullptr || FAILED(referencia->OpenReadAsync(op.poner())) || op.p == nullptr)
            return {};
        std::string fallo;
        Ref<IUnknown> flujo;
        flujo.p = static_cast<IUnknown*>(resultado(op.p, ESPERA_RESPUESTA_MS, fallo));
        Ref<IStream> com;
        // STATFLAG_NONAME asks for no name in the answer; with one, its memory would have to be
        // freed here.
        STATSTG datos_del_flujo{};
        if (flujo.p == nullptr ||
            FAILED(puente(flujo.p, IID_FLUJO_COM, reinterpret_cast<void**>(com.poner()))) ||
            FAILED(com->Stat(&datos_del_flujo, STATFLAG_NONAME)))
            return {};
        const ULONGLONG tamano = datos_del_flujo.cbSize.QuadPart;
        // Compared in 64 bits, before the size is narrowed for the buffer, so a huge value cannot
        // wrap round into a small one.
        if (tamano == 0 || tamano > arte_del_reproductor::limite()) {
            avisar_("escucha: " + s.visto.nombre + ": su imagen tiene " + std::to_string(tamano) +
                    " bytes, no la uso");
            return {};
        }
        std::string bytes(static_cast<std::size_t>(tamano), '\0');
        std::size_t leidos = 0;
        // A stream may give less than asked, so reading goes on until the buffer is full. Pieces
        // are at most 1 MiB: an image of 2.5 MiB takes at least three. A read of zero bytes ends
        // the loop, which would otherwise not advance.
        while (leidos < bytes.size()) {
            ULONG ahora = 0;
            const ULONG pedir =
                static_cast<ULONG>(std::min<std::size_t>(bytes.size() - leidos, 1u << 20));
            if (FAILED(com->Read(bytes.data() + leidos, pedir, &ahora)) || ahora == 0) break;
            leidos += ahora;
        }
        // A stream shorter than announced is dropped whole, so that a truncated image does not
        // replace the file.
        if (leidos != bytes.size()) return {};
        // The name depends only on the slot, so a new track overwrites the session's previous
        // image and the files do not pile up: slot 3 is always "imagen_de_la_sesion_3".
        const std::filesystem::path archivo =
            rutas::de_datos("imagen_de_la_sesion_" + std::to_string(s.ranura));
        try {
            archivos::escribir(archivo, bytes);
        } catch (const std::exception&) {
            return {};
        }
        return arte_del_reproductor::direccion_de_archivo(archivo);
    }

    const Combase& cb_;
    const Avisar& avisar_;
    int siguiente_ranura_ = 0;
    Ref<IAdministrador> administrador_;
    HANDLE evento_ = nullptr;
    // Means something only while con_sesiones_ is true.
    EventRegistrationToken token_sesiones_{};
    bool con_sesiones_ = false;
    std::map<std::string, Seguida> lista_;  // by the name leer gives
};

}  // namespace

std::optional<std::string> escuchar(const Paso& paso, const Avisar& avisar, const Reloj& reloj) {
    std::string motivo;
    const Combase* cb = combase(motivo);
    if (cb == nullptr) return motivo;
    // Local to the call, so every way out below unsubscribes and releases the sessions.
    Sesiones sesiones(*cb, avisar);
    if (!sesiones.abrir(true, motivo)) return motivo;
    sesiones.leer();
    reproductores::Compas compas;
    // The first reading is noted before the loop, so that what is already playing is considered
    // without waiting for an event.
    reproductores::anotar(compas, reproductores::lo_que_suena(sesiones.sesiones()), ahora_s());
    std::optional<double> proximo_tic;
    // Due at once. Without a `tic` it stays empty, and no timed pass is scheduled.
    if (reloj.tic) proximo_tic = ahora_s();
    for (;;) {
        // Asked again after each pass or step, before sleeping: taking one may have used up enough
        // time for the other to fall due.
        const auto turno = reproductores::turno(compas, proximo_tic, ahora_s());
        if (turno.que == reproductores::Turno::Que::latido) {
            if (!reloj.tic()) return std::nullopt;
            // Counted from the end of the pass: with 60 seconds between passes and one that takes
            // 3, the next starts 63 after the previous start.
            proximo_tic = ahora_s() + reloj.cada_s;
            continue;
        }
        if (turno.que == reproductores::Turno::Que::paso) {
            // While this runs nothing is read, but a change leaves the event signalled, so the
            // next wait returns immediately.
            if (!paso(turno.toca)) return std::nullopt;
            continue;
        }
        // Asleep until a session says something, or until what waits falls due.
        const DWORD espera = turno.espera_ms < 0 ? INFINITE : static_cast<DWORD>(turno.espera_ms);
        const DWORD r = WaitForSingleObject(sesiones.evento(), espera);
        if (r == WAIT_FAILED) return std::string("la espera fallo");
        // A wait that runs out reads nothing: the loop goes back to turno, which finds what has
        // fallen due.
        if (r == WAIT_OBJECT_0) {
            sesiones.leer();
            reproductores::anotar(compas, reproductores::lo_que_suena(sesiones.sesiones()),
                                  ahora_s());
        }
    }
}

// A single reading without subscriptions; the sessions are released on return. It uses the same
// leer as listening, so thumbnails are written to their files here too.
std::optional<datos::Sonando> sonando(const Avisar& avisar) {
    std::string motivo;
    const Combase* cb = combase(motivo);
    // Here a missing library is an exception, whereas escuchar returns the reason: an empty result
    // already means that nothing is playing.
    if (cb == nullptr) throw std::runtime_error("el reproductor del equipo: " + motivo);
    Sesiones sesiones(*cb, avisar);
    if (!sesiones.abrir(false, motivo))
        throw std::runtime_error("el reproductor del equipo: " + motivo);
    sesiones.leer();
    return reproductores::lo_que_suena(sesiones.sesiones());
}

}  // namespace reproductor_local
