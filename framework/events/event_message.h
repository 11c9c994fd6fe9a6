#pragma once
// Event messages: immutable once built, one instance shared by every router and listener that
// receives it.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/errors.h"

namespace GameFramework::EventSystem {

template <typename TEvent>
class IEventMessage {
public:
    virtual ~IEventMessage() = default;
    virtual const TEvent& EventType() const = 0;
    // Id of the router that sent it.
    virtual int32_t SenderId() const = 0;
    virtual bool IsSync() const = 0;
    // The payload, or an empty std::any for none.
    virtual const std::any& eventContent() const = 0;

    // Typed access to the payload; InvalidCastError when it holds no TValue.
    template <typename TValue>
    const TValue& getContent() const {
        if (const TValue* v = std::any_cast<TValue>(&eventContent())) return *v;
        throw Engine::InvalidCastError(std::string("event payload is not a ") + typeid(TValue).name());
    }
};

template <typename TEvent>
using EventMessagePtr = std::shared_ptr<const IEventMessage<TEvent>>;

// A message with a payload; the form every sender uses.
template <typename TEvent, typename TEventValue = void>
class StandardEventMessage final : public IEventMessage<TEvent> {
public:
    StandardEventMessage(int32_t senderId, TEvent eventType, TEventValue eventValue, bool isSync)
        : _value(std::move(eventValue)), mEventType(std::move(eventType)), mSenderId(senderId), mIsSync(isSync) {}

    const TEvent& EventType() const override { return mEventType; }
    int32_t SenderId() const override { return mSenderId; }
    bool IsSync() const override { return mIsSync; }
    const std::any& eventContent() const override { return _value; }

private:
    std::any _value;
    TEvent mEventType;
    int32_t mSenderId;
    bool mIsSync;
};

// A message without payload: eventContent is always empty.
template <typename TEvent>
class StandardEventMessage<TEvent, void> final : public IEventMessage<TEvent> {
public:
    StandardEventMessage(int32_t senderId, TEvent eventType, bool isSync)
        : mEventType(std::move(eventType)), mSenderId(senderId), mIsSync(isSync) {}

    const TEvent& EventType() const override { return mEventType; }
    int32_t SenderId() const override { return mSenderId; }
    bool IsSync() const override { return mIsSync; }
    const std::any& eventContent() const override {
        static const std::any none;
        return none;
    }

private:
    TEvent mEventType;
    int32_t mSenderId;
    bool mIsSync;
};

template <typename TEvent>
class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual void onRecvEvent(const EventMessagePtr<TEvent>& msg) = 0;
};

}  // namespace GameFramework::EventSystem
