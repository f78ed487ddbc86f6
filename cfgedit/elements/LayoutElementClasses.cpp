/*
 * Ties the free texts and the two picture classes to the layout model by giving it a function that
 * turns a stored kind number into a new element, or null for other kinds.
 */
#include "cfgedit/elements/LayoutElementClasses.h"

#include "cfgedit/elements/CCFGPictureElement.h"
#include "cfgedit/elements/CCFGTextObject.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "model/Possession.h"

namespace korvalin {

void RegisterLayoutElementClasses()
{
    CCFGLayoutModel::SetElementFactory([](int kind) -> diagram::CDiagramItem* {
        switch (kind) {
        case CCFGTextObject::kKind: return new CCFGTextObject;
        case CCFGMetafileImage::kKind: return new CCFGMetafileImage;
        case CCFGBitmapImage::kKind: return new CCFGBitmapImage;
        default: return nullptr;
        }
    });
}

}  // namespace korvalin
