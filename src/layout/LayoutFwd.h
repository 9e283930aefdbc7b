#pragma once
// Forward declarations of the layout records and their pools, for headers that only refer to them.

namespace corv {

template <typename TRecord>
class CLayoutPool;
class CLayoutBox;
class CDragHandle;
class ILayoutItem;
class ILayoutOwner;

using CLayoutBoxPool = CLayoutPool<CLayoutBox>;
using CDragHandlePool = CLayoutPool<CDragHandle>;

}  // namespace corv
