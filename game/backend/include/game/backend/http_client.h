#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

/// The one JSON POST client of the maker's servers, a component on the scene object "Http" that
/// survives scene changes. Posts never block a frame and go through the app's outbox (kept until
/// delivered, one at a time per server, in order); each reports to its own callback once its post
/// has left the outbox.
class HTTPClient : public engine::ComponentOf<HTTPClient> {
  public:
    /// (true, answer text) on success, (false, error text) on failure.
    using Callback = engine::BasicAction<bool, std::string>;

    static constexpr std::string_view ConnectTypeKey = "Content-Type";
    static constexpr std::string_view ConnectTypeValue = "application/json";
    /// Time-out of every request, seconds.
    static constexpr int NET_OUT_TIME = 10;

    /// https:// address of the login server (maker.login_host) with the path "/v2/account/login".
    static std::string LOGIN_POST_URL();
    /// https:// address of the event server (maker.event_host) with the path "/adjust/event_report".
    static std::string EVENT_URL();

    /// The instance; creates the "Http" object and its component when there is no live one.
    static HTTPClient& GetInstance();
    /// Forgets the instance and destroys its object; posts already started are still delivered, without
    /// their callbacks.
    static void Dispose();
    /// Forgets the instance and the one-time warnings; for test fixtures only.
    static void ResetForTests();

    /// Posts `data` to the login server, AES-encrypted when `needEncry`.
    void LoginPost(std::string data, Callback callback, bool needEncry);
    /// Posts a JSON text to the event server, plain, without callback; the text is copied at once.
    void EventPost(const std::string& jsonString);
    /// Sees every record handed to the event server (the headless run's report); empty to stop.
    static void SetEventPostObserver(std::function<void(const std::string& jsonString)> observer);
    /// Posts to any address.
    void Post(std::string url, std::string jsonString, bool needEncry, Callback callback);
    /// The routine of one post; the request is in the outbox before this returns.
    engine::Routine PostRequest(std::string url, std::string jsonString, bool needEncry, Callback callback);

    static engine::Handle<HTTPClient> _inst;
    static engine::Handle<engine::GameObject> thisGo;
};
