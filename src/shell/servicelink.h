#pragma once

#include <stdexcept>

// A service an area takes whose provider the window builds after it: the areas that put items
// into the open project come before the project area, which opens their items; the class pages
// come before the Design page that follows their read-only state. The taker holds the link from
// its constructor on; the window provides the service once its area exists. Reaching through a
// link that was never provided is a wiring fault and throws, never a silent "no".
template <class TService>
class TServiceLink
{
public:
    TServiceLink() = default;
    explicit TServiceLink(TService &service) : FService(&service) {}
    TServiceLink(const TServiceLink &) = delete;
    TServiceLink &operator=(const TServiceLink &) = delete;

    void Provide(TService &service) { FService = &service; }
    bool Provided() const { return FService != nullptr; }

    TService &operator*() const { return Get(); }
    TService *operator->() const { return &Get(); }

private:
    TService &Get() const
    {
        if (!FService)
            throw std::logic_error("A service was reached before the area that offers it was built");
        return *FService;
    }

    TService *FService = nullptr;
};
