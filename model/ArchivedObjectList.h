#pragma once

#include "model/TLinkedList.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

namespace korvalin {

/// @brief A list of framework objects that stores itself: a 32-bit count, then each object
/// through the archive's object writer, in list order.
///
/// The list is built with delete mode 0 unless told otherwise; an owner that keeps what was
/// read removes the payloads with mode 1 in its own destructor. A list that the archive creates
/// while reading (one stored inside another object) frees its payloads itself.
class ArchivedObjectList : public platform::Object, public TDirectLinkedList<platform::Object> {
public:
    explicit ArchivedObjectList(int deleteMode = kListKeep) : TDirectLinkedList(deleteMode) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }

    /// Loading appends at the tail each object read, by the stored list's rules
    /// (`StoredListReader`): a null or an object that already has an owner is a corrupt file.
    /// When reading throws, the object read but not yet appended is deleted and the exception
    /// passes on; the objects appended so far stay.
    void Serialize(platform::Archive& archive) override;
};

}  // namespace korvalin
