#pragma once

#include "online/CommsEndpoint.h"
#include "platform/Threading.h"

#include <functional>
#include <memory>
#include <string>

namespace korvalin {

/// @brief Endpoint 1: status frames of the communications process. An error report is passed
/// on to the error handler with its text; status codes 2 and 3 set and reset the link's ready
/// event.
class CommsStatusEndpoint : public CommsEndpoint {
public:
    /// `onError` runs on the link's reader thread.
    CommsStatusEndpoint(std::shared_ptr<platform::Event> ready, std::function<void(const std::string&)> onError);
    /// For users that do not need the report's text.
    CommsStatusEndpoint(std::shared_ptr<platform::Event> ready, std::function<void()> onError)
        : CommsStatusEndpoint(std::move(ready), [onError = std::move(onError)](const std::string&) {
              if (onError)
                  onError();
          })
    {
    }
    ~CommsStatusEndpoint() override;

    /// `message` is a whole frame body: word 1, word 2, then the error text or status code.
    void Deliver(const CommsMessage& message) override;

private:
    std::shared_ptr<platform::Event> ready_;
    std::function<void(const std::string&)> onError_;
};

}  // namespace korvalin
