#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

class Possession;

/// The kinds of notices, one vocabulary for every subsystem. Base receivers accept only 0 to 3,
/// so senders of the higher kinds force them.
enum NoticeKind : std::int32_t {
    kNoticeGoingAway = 1,          ///< the object is about to be deleted by the registry
    kNoticeRemoved = 3,            ///< the object has been removed from the registry
    kNoticeSetValue = 4,           ///< value notice: set the value
    kNoticeAddValue = 5,           ///< value notice: add to the value
    kNoticeValueChanged = 6,       ///< the value changed (already stored)
    kNoticeImageChanged = 10,      ///< a shared image changed
    kNoticeDeviceCreated = 64,     ///< pointer: device
    kNoticeDeviceDeleting = 65,    ///< pointer: device
    kNoticeDeviceTypeChanged = 66,
    kNoticeDeviceSelected = 67,    ///< pointer: device or null
    kNoticeDeviceRenamed = 68,     ///< pointer: device
    kNoticeDeviceRead = 69,        ///< pointer: device
    kNoticeObjectRemoving = 81,    ///< pointers: device, processing object
    kNoticeObjectPathChanged = 82, ///< pointer: processing object
    kNoticeMapObjectsChanged = 84,
    kNoticeValueRemoving = 86,     ///< pointer: managed value
    kNoticeImageRenamed = 128,
    kNoticePresetRemoved = 144,    ///< value notice: preset index
    kNoticeConfigurationDeleted = 257,  ///< text notice
    kNoticeNameSelected = 258,     ///< text notice, or string notice for preset lists
    kNoticeMakeTarget = 512,
    kNoticeNoTarget = 513,
    kNoticeGraph518 = 518,
    kNoticeGraph576 = 576,
    kNoticeClusterLock = 577,
    kNoticeClusterUnlock = 578,
    kNoticeGraph579 = 579,
    kNoticeValueInUse = 768,
    kNoticeValueNotInUse = 769,
    kNoticeRebindValue = 770,
    kNoticeStateFromPreset = 771,
    kNoticeLinkMarkerChanged = 772,
};

/// @brief A change notice, built on the sender's stack and passed to every receiver.
struct PossessionNotice {
    explicit PossessionNotice(std::int32_t noticeKind) : kind(noticeKind) {}

    std::int32_t reserved = 0;
    std::int32_t kind;
    /// Set while a link group passes the notice to its other members.
    std::int32_t propagated = 0;
};

/// @brief A notice carrying an integer or a real value.
struct PossessionValueNotice : PossessionNotice {
    PossessionValueNotice(std::int32_t noticeKind, std::int32_t integer) : PossessionNotice(noticeKind), value(integer) {}

    std::int32_t value;
    std::int32_t isReal = 0;
    double realValue = 0.0;
};

/// @brief A notice carrying one object.
struct PossessionPointerNotice : PossessionNotice {
    PossessionPointerNotice(std::int32_t noticeKind, void* object) : PossessionNotice(noticeKind), pointer(object) {}

    void* pointer;
};

/// @brief A notice carrying two texts and one object.
struct PossessionTextNotice : PossessionNotice {
    PossessionTextNotice(std::int32_t noticeKind, void* object, std::string text1, std::string text2)
        : PossessionNotice(noticeKind), firstText(std::move(text1)), secondText(std::move(text2)), pointer(object)
    {
    }

    std::string firstText;
    std::string secondText;
    void* pointer;
};

/// @brief A notice carrying one text.
struct PossessionStringNotice : PossessionNotice {
    PossessionStringNotice(std::int32_t noticeKind, std::string message) : PossessionNotice(noticeKind), text(std::move(message)) {}

    std::string text;
};

}  // namespace korvalin
