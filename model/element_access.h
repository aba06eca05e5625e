// A value callback receives the element's header; these reach the record of
// its kind, which begins with that header.
#pragma once

#include "module/host_interface.h"

inline StringElement *AsStringElement(ElementHeader *element) { return reinterpret_cast<StringElement *>(element); }

inline IconElement *AsIconElement(ElementHeader *element) { return reinterpret_cast<IconElement *>(element); }

inline MovingImageElement *AsMovingImageElement(ElementHeader *element)
{
    return reinterpret_cast<MovingImageElement *>(element);
}
