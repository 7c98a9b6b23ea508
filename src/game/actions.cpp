/*
 * Defines the single input record, with all masks and actions zero at start.
 */
#include "game/actions.h"

InputState input;
