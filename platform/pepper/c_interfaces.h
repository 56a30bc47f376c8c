// The interface tables of a Pepper host (PPB_*) and of a plugin (PPP_*), each fetched by its
// "name;version" text. Tables of one interface in several versions share their leading members,
// so a newer table can be read as an older one. Which thread may call what is noted per table.
#ifndef PLATFORM_PEPPER_C_INTERFACES_H_
#define PLATFORM_PEPPER_C_INTERFACES_H_

#include "platform/pepper/c_types.h"
#include "platform/pepper/gles2_calls.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PPB_CORE_INTERFACE_1_0 "PPB_Core;1.0"
#define PPB_INSTANCE_INTERFACE_1_0 "PPB_Instance;1.0"
#define PPB_MESSAGING_INTERFACE_1_0 "PPB_Messaging;1.0"
#define PPB_MESSAGING_INTERFACE_1_2 "PPB_Messaging;1.2"
#define PPB_VAR_INTERFACE_1_0 "PPB_Var;1.0"
#define PPB_VAR_INTERFACE_1_1 "PPB_Var;1.1"
#define PPB_VAR_INTERFACE_1_2 "PPB_Var;1.2"
#define PPB_VIEW_INTERFACE_1_0 "PPB_View;1.0"
#define PPB_VIEW_INTERFACE_1_1 "PPB_View;1.1"
#define PPB_VIEW_INTERFACE_1_2 "PPB_View;1.2"
#define PPB_MESSAGELOOP_INTERFACE_1_0 "PPB_MessageLoop;1.0"
#define PPB_GRAPHICS_3D_INTERFACE_1_0 "PPB_Graphics3D;1.0"
#define PPB_OPENGLES2_INTERFACE_1_0 "PPB_OpenGLES2;1.0"
#define PPB_INPUT_EVENT_INTERFACE_1_0 "PPB_InputEvent;1.0"
#define PPB_GRAPHICS_2D_INTERFACE_1_0 "PPB_Graphics2D;1.0"
#define PPB_GRAPHICS_2D_INTERFACE_1_1 "PPB_Graphics2D;1.1"
#define PPB_IMAGEDATA_INTERFACE_1_0 "PPB_ImageData;1.0"

#define PPP_INSTANCE_INTERFACE_1_1 "PPP_Instance;1.1"
#define PPP_MESSAGING_INTERFACE_1_0 "PPP_Messaging;1.0"
#define PPP_INPUT_EVENT_INTERFACE_0_1 "PPP_InputEvent;0.1"
#define PPP_GRAPHICS_3D_INTERFACE_1_0 "PPP_Graphics_3D;1.0"

// Resources, time and the main thread; any thread.
struct PPB_Core_1_0 {
  void (*AddRefResource)(PP_Resource resource);
  void (*ReleaseResource)(PP_Resource resource);
  PP_Time (*GetTime)(void);
  PP_TimeTicks (*GetTimeTicks)(void);
  // Runs the callback on the main thread after delay_ms with the given result.
  void (*CallOnMainThread)(int32_t delay_ms, struct PP_CompletionCallback callback, int32_t result);
  PP_Bool (*IsMainThread)(void);
};

// Main thread.
struct PPB_Instance_1_0 {
  PP_Bool (*BindGraphics)(PP_Instance instance, PP_Resource device);
  PP_Bool (*IsFullFrame)(PP_Instance instance);
};

// Any thread; posts reach the page in the order they were made.
struct PPB_Messaging_1_0 {
  void (*PostMessage)(PP_Instance instance, struct PP_Var message);
};
struct PPB_Messaging_1_2 {
  void (*PostMessage)(PP_Instance instance, struct PP_Var message);
  int32_t (*RegisterMessageHandler)(PP_Instance instance, void *user_data, const void *handler,
                                    PP_Resource message_loop);
  void (*UnregisterMessageHandler)(PP_Instance instance);
};

// Any thread. The returned text of VarToUtf8 lives as long as the var.
struct PPB_Var_1_0 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  struct PP_Var (*VarFromUtf8)(PP_Module module, const char *data, uint32_t len);
  const char *(*VarToUtf8)(struct PP_Var var, uint32_t *len);
};
struct PPB_Var_1_1 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  struct PP_Var (*VarFromUtf8)(const char *data, uint32_t len);
  const char *(*VarToUtf8)(struct PP_Var var, uint32_t *len);
};
struct PPB_Var_1_2 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  struct PP_Var (*VarFromUtf8)(const char *data, uint32_t len);
  const char *(*VarToUtf8)(struct PP_Var var, uint32_t *len);
  PP_Resource (*VarToResource)(struct PP_Var var);
  struct PP_Var (*VarFromResource)(PP_Resource resource);
};

// A view resource: the element's geometry at one view change.
struct PPB_View_1_0 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect *rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect *clip);
};
struct PPB_View_1_1 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect *rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect *clip);
  float (*GetDeviceScale)(PP_Resource resource);
  float (*GetCSSScale)(PP_Resource resource);
};
struct PPB_View_1_2 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect *rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect *clip);
  float (*GetDeviceScale)(PP_Resource resource);
  float (*GetCSSScale)(PP_Resource resource);
  PP_Bool (*GetScrollOffset)(PP_Resource resource, struct PP_Point *offset);
};

// Message loops: created on any thread, attached to and run by one thread each.
struct PPB_MessageLoop_1_0 {
  PP_Resource (*Create)(PP_Instance instance);
  PP_Resource (*GetForMainThread)(void);
  PP_Resource (*GetCurrent)(void);
  int32_t (*AttachToCurrentThread)(PP_Resource message_loop);
  // Runs posted work until a quit; PP_OK afterwards.
  int32_t (*Run)(PP_Resource message_loop);
  int32_t (*PostWork)(PP_Resource message_loop, struct PP_CompletionCallback callback,
                      int64_t delay_ms);
  int32_t (*PostQuit)(PP_Resource message_loop, PP_Bool should_destroy);
};

// Attribute names of a 3D context.
enum {
  PP_GRAPHICS3DATTRIB_ALPHA_SIZE = 0x3021,
  PP_GRAPHICS3DATTRIB_BLUE_SIZE = 0x3022,
  PP_GRAPHICS3DATTRIB_GREEN_SIZE = 0x3023,
  PP_GRAPHICS3DATTRIB_RED_SIZE = 0x3024,
  PP_GRAPHICS3DATTRIB_DEPTH_SIZE = 0x3025,
  PP_GRAPHICS3DATTRIB_STENCIL_SIZE = 0x3026,
  PP_GRAPHICS3DATTRIB_SAMPLES = 0x3031,
  PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS = 0x3032,
  PP_GRAPHICS3DATTRIB_NONE = 0x3038,
  PP_GRAPHICS3DATTRIB_HEIGHT = 0x3056,
  PP_GRAPHICS3DATTRIB_WIDTH = 0x3057,
};

// A 3D context; SwapBuffers completes on the calling thread's message loop.
struct PPB_Graphics3D_1_0 {
  int32_t (*GetAttribMaxValue)(PP_Resource instance, int32_t attribute, int32_t *value);
  PP_Resource (*Create)(PP_Instance instance, PP_Resource share_context,
                        const int32_t attrib_list[]);
  PP_Bool (*IsGraphics3D)(PP_Resource resource);
  int32_t (*GetAttribs)(PP_Resource context, int32_t attrib_list[]);
  int32_t (*SetAttribs)(PP_Resource context, const int32_t attrib_list[]);
  int32_t (*GetError)(PP_Resource context);
  int32_t (*ResizeBuffers)(PP_Resource context, int32_t width, int32_t height);
  int32_t (*SwapBuffers)(PP_Resource context, struct PP_CompletionCallback callback);
};

// OpenGL ES 2 calls on a given context, from any one thread at a time: the calls of
// platform/pepper/gles2_calls.h, each with the context first.
#define PPB_GLES2_FIELD(result, name, parameters, arguments)                                      \
  result(*name) PPB_GLES2_WITH_CONTEXT parameters;
#define PPB_GLES2_WITH_CONTEXT(...) (PP_Resource context __VA_OPT__(, ) __VA_ARGS__)
struct PPB_OpenGLES2 {
  PPB_GLES2_CALLS(PPB_GLES2_FIELD)
};
#undef PPB_GLES2_FIELD

// A 2D image in the host's memory; mapped by the plugin to fill it.
struct PPB_ImageData_1_0 {
  PP_ImageDataFormat (*GetNativeImageDataFormat)(void);
  PP_Bool (*IsImageDataFormatSupported)(PP_ImageDataFormat format);
  PP_Resource (*Create)(PP_Instance instance, PP_ImageDataFormat format, const struct PP_Size *size,
                        PP_Bool init_to_zero);
  PP_Bool (*IsImageData)(PP_Resource image_data);
  PP_Bool (*Describe)(PP_Resource image_data, struct PP_ImageDataDesc *desc);
  void *(*Map)(PP_Resource image_data);
  void (*Unmap)(PP_Resource image_data);
};

// An instance's 2D drawing surface. Contents given to it are shown at the next flush, whose
// callback runs on the calling thread's message loop once the picture is presented; one flush
// at a time.
struct PPB_Graphics2D_1_0 {
  PP_Resource (*Create)(PP_Instance instance, const struct PP_Size *size, PP_Bool is_always_opaque);
  PP_Bool (*IsGraphics2D)(PP_Resource resource);
  PP_Bool (*Describe)(PP_Resource graphics_2d, struct PP_Size *size, PP_Bool *is_always_opaque);
  void (*PaintImageData)(PP_Resource graphics_2d, PP_Resource image_data,
                         const struct PP_Point *top_left, const struct PP_Rect *src_rect);
  void (*Scroll)(PP_Resource graphics_2d, const struct PP_Rect *clip_rect,
                 const struct PP_Point *amount);
  // The image's pixels become the next contents; the image is left unusable to the plugin.
  void (*ReplaceContents)(PP_Resource graphics_2d, PP_Resource image_data);
  int32_t (*Flush)(PP_Resource graphics_2d, struct PP_CompletionCallback callback);
};
struct PPB_Graphics2D_1_1 {
  PP_Resource (*Create)(PP_Instance instance, const struct PP_Size *size, PP_Bool is_always_opaque);
  PP_Bool (*IsGraphics2D)(PP_Resource resource);
  PP_Bool (*Describe)(PP_Resource graphics_2d, struct PP_Size *size, PP_Bool *is_always_opaque);
  void (*PaintImageData)(PP_Resource graphics_2d, PP_Resource image_data,
                         const struct PP_Point *top_left, const struct PP_Rect *src_rect);
  void (*Scroll)(PP_Resource graphics_2d, const struct PP_Rect *clip_rect,
                 const struct PP_Point *amount);
  void (*ReplaceContents)(PP_Resource graphics_2d, PP_Resource image_data);
  int32_t (*Flush)(PP_Resource graphics_2d, struct PP_CompletionCallback callback);
  PP_Bool (*SetScale)(PP_Resource resource, float scale);
  float (*GetScale)(PP_Resource resource);
};

struct PPB_InputEvent_1_0 {
  int32_t (*RequestInputEvents)(PP_Instance instance, uint32_t event_classes);
  int32_t (*RequestFilteringInputEvents)(PP_Instance instance, uint32_t event_classes);
  void (*ClearInputEventRequest)(PP_Instance instance, uint32_t event_classes);
  PP_Bool (*IsInputEvent)(PP_Resource resource);
  int32_t (*GetType)(PP_Resource event);
  PP_TimeTicks (*GetTimeStamp)(PP_Resource event);
  uint32_t (*GetModifiers)(PP_Resource event);
};

// Plugin side, called by the host on its main thread.
struct PPP_Instance_1_1 {
  PP_Bool (*DidCreate)(PP_Instance instance, uint32_t argc, const char *argn[], const char *argv[]);
  void (*DidDestroy)(PP_Instance instance);
  void (*DidChangeView)(PP_Instance instance, PP_Resource view);
  void (*DidChangeFocus)(PP_Instance instance, PP_Bool has_focus);
  PP_Bool (*HandleDocumentLoad)(PP_Instance instance, PP_Resource url_loader);
};

struct PPP_Messaging_1_0 {
  void (*HandleMessage)(PP_Instance instance, struct PP_Var message);
};

struct PPP_InputEvent_0_1 {
  PP_Bool (*HandleInputEvent)(PP_Instance instance, PP_Resource input_event);
};

struct PPP_Graphics3D_1_0 {
  void (*Graphics3DContextLost)(PP_Instance instance);
};

#ifdef __cplusplus
}
#endif

#endif // PLATFORM_PEPPER_C_INTERFACES_H_
