// Plain C types of the plugin interface between a Pepper host and a plugin: handles, values,
// geometry and completion callbacks. Shared by the plugin and the host; any thread.
#ifndef PLATFORM_PEPPER_C_TYPES_H_
#define PLATFORM_PEPPER_C_TYPES_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t PP_Module;
typedef int32_t PP_Instance;
typedef int32_t PP_Resource;
typedef double PP_Time;
typedef double PP_TimeTicks;

typedef enum { PP_FALSE = 0, PP_TRUE = 1 } PP_Bool;

// Results of host operations and of completion callbacks.
enum {
  PP_OK = 0,
  PP_OK_COMPLETIONPENDING = -1,
  PP_ERROR_FAILED = -2,
  PP_ERROR_ABORTED = -3,
  PP_ERROR_BADARGUMENT = -4,
  PP_ERROR_BADRESOURCE = -5,
  PP_ERROR_NOINTERFACE = -6,
  PP_ERROR_NOTSUPPORTED = -12,
  PP_ERROR_INPROGRESS = -13,
  PP_ERROR_WRONG_THREAD = -52,
  PP_ERROR_NO_MESSAGE_LOOP = -51,
  PP_ERROR_CONTEXT_LOST = -50,
};

typedef enum {
  PP_VARTYPE_UNDEFINED = 0,
  PP_VARTYPE_NULL = 1,
  PP_VARTYPE_BOOL = 2,
  PP_VARTYPE_INT32 = 3,
  PP_VARTYPE_DOUBLE = 4,
  PP_VARTYPE_STRING = 5,
  PP_VARTYPE_OBJECT = 6,
  PP_VARTYPE_ARRAY = 7,
  PP_VARTYPE_DICTIONARY = 8,
  PP_VARTYPE_ARRAY_BUFFER = 9,
  PP_VARTYPE_RESOURCE = 10,
} PP_VarType;

// A value passed between page and plugin; strings and other reference types are held by the
// host under `as_id` and reference counted through the var interface.
struct PP_Var {
  PP_VarType type;
  int32_t padding;
  union {
    PP_Bool as_bool;
    int32_t as_int;
    double as_double;
    int64_t as_id;
  } value;
};

struct PP_Point {
  int32_t x;
  int32_t y;
};

struct PP_Size {
  int32_t width;
  int32_t height;
};

struct PP_Rect {
  struct PP_Point point;
  struct PP_Size size;
};

struct PP_FloatPoint {
  float x;
  float y;
};

// Pixel layouts of a 2D image, 4 bytes a pixel, colours premultiplied by alpha.
typedef enum {
  PP_IMAGEDATAFORMAT_BGRA_PREMUL = 0,
  PP_IMAGEDATAFORMAT_RGBA_PREMUL = 1
} PP_ImageDataFormat;

struct PP_ImageDataDesc {
  PP_ImageDataFormat format;
  struct PP_Size size;
  // Bytes from one row to the next.
  int32_t stride;
};

typedef void (*PP_CompletionCallback_Func)(void *user_data, int32_t result);

enum { PP_COMPLETIONCALLBACK_FLAG_NONE = 0, PP_COMPLETIONCALLBACK_FLAG_OPTIONAL = 1 };

// Work that runs once, on the message loop it was posted to, with a result.
struct PP_CompletionCallback {
  PP_CompletionCallback_Func func;
  void *user_data;
  int32_t flags;
};

// Returns the host's (or the plugin's) interface table of that "name;version", or null.
typedef const void *(*PPB_GetInterface)(const char *interface_name);

// The three exports of a plugin library.
typedef int32_t (*PP_InitializeModule_Func)(PP_Module module, PPB_GetInterface get_browser);
typedef const void *(*PP_GetInterface_Func)(const char *interface_name);
typedef void (*PP_ShutdownModule_Func)(void);

#ifdef __cplusplus
}
#endif

#endif // PLATFORM_PEPPER_C_TYPES_H_
