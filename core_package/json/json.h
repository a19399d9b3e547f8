#pragma once

// The JSON value layer that every record uses: kinds and casts, the text form of values,
// fixed-decimal text, number grammar, ISO 8601 date-times, code-unit ordering of texts and
// compact JSON text written without building the value.
#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_cast.h"
#include "core_package/json/json_errors.h"
#include "core_package/json/json_value.h"
#include "core_package/json/json_writer.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_order.h"
