#pragma once
// An in-place quicksort over positions, shared by the lists that sort through an index-based
// compare and exchange (TList::Sort, TStringList::CustomSort). Internal to the rtl layer.

namespace vcl::detail {

// Sorts positions [left, right]. `compare(i, j)` returns <0, 0 or >0 for the items now at
// i and j; `exchange(i, j)` swaps them. Not stable. A compare function that is not a
// consistent ordering gives an arbitrary order, but never touches a position outside
// [left, right]: the scans stop at the bounds instead of trusting the pivot to stop them.
template <typename Compare, typename Exchange>
void QuickSort(int left, int right, Compare& compare, Exchange& exchange) {
    while (left < right) {
        int i = left;
        int j = right;
        int pivot = left + (right - left) / 2;
        while (i <= j) {
            while (i < right && compare(i, pivot) < 0) ++i;
            while (j > left && compare(j, pivot) > 0) --j;
            if (i <= j) {
                if (i != j) {
                    exchange(i, j);
                    // The pivot item moved with the exchange; follow it.
                    if (pivot == i) pivot = j;
                    else if (pivot == j) pivot = i;
                }
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part and loop on the larger one to bound the stack depth.
        if (j - left < right - i) {
            if (left < j) QuickSort(left, j, compare, exchange);
            left = i;
        } else {
            if (i < right) QuickSort(i, right, compare, exchange);
            right = j;
        }
    }
}

} // namespace vcl::detail
