#pragma once
// A folder the order does not place.
