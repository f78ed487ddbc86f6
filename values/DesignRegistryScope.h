#pragma once

#include "values/NetworkObject.h"

namespace korvalin {

/// @brief Makes a design's registry the current one for a scope, and restores the previous.
class DesignRegistryScope {
public:
    explicit DesignRegistryScope(ObjectRegistry* registry) : previous_(GetDesignRegistry())
    {
        SetDesignRegistry(registry);
    }
    ~DesignRegistryScope() { SetDesignRegistry(previous_); }
    DesignRegistryScope(const DesignRegistryScope&) = delete;
    DesignRegistryScope& operator=(const DesignRegistryScope&) = delete;

private:
    ObjectRegistry* previous_;
};

}  // namespace korvalin
