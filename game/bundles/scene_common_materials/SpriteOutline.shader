#pragma shader "Sprites/Outline"
#pragma property _MainTex texture white
#pragma property _OutlineColor color 1 0.85 0.2 1
#pragma property _Tint color 1 1 1 1
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
// A sprite with a band of the outline colour along the edge of its rectangle (two texels wide),
// tinted by _Tint inside.
#ifdef VERTEX
out vec2 v_uv;
out vec4 v_color;
void main() { v_uv = a_uv0; v_color = a_color; gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
void main() {
    vec2 band = _MainTex_TexelSize.xy * 2.0;
    bool edge = v_uv.x < band.x || v_uv.y < band.y || v_uv.x > 1.0 - band.x || v_uv.y > 1.0 - band.y;
    vec4 c = texture(_MainTex, v_uv) * v_color * _Tint;
    fragColor = edge ? vec4(_OutlineColor.rgb, _OutlineColor.a * v_color.a) : c;
}
#endif
