/*
 * Publishes the shared grid property list for TDrawGrid, adding nothing.
 */
#include "ui/grids/detail/gridpublish.h"

namespace vcl {

void TDrawGrid::Publish(TPublisher<TDrawGrid>& p) { detail::PublishGridProperties(p); }

} // namespace vcl
