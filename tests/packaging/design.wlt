{
    "format": "Orvantis watermark project",
    "frame": {
        "height": 240,
        "width": 320
    },
    "version": 1,
    "watermarks": [
        {
            "alignment": 0,
            "bold": true,
            "color": "#ffffffff",
            "font": "Liberation Sans",
            "italic": false,
            "kind": "text",
            "opacity": 10,
            "placement": 7,
            "position": {
                "x": 0,
                "y": 0
            },
            "recordedPlacement": 0,
            "rotation": 0,
            "size": 16,
            "text": "© Orvantis",
            "underline": false,
            "visible": true,
            "xOffset": 0,
            "yOffset": 0
        },
        {
            "kind": "image",
            "opacity": 10,
            "picture": "iVBORw0KGgoAAAANSUhEUgAAAFAAAAA8CAYAAADxJz2MAAAACXBIWXMAAA7EAAAOxAGVKw4bAAAAnElEQVR4nO3QQQ3AIADAQIYG/MubjeGBPhaSOwVNn3etb3Bs/h1wOwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwMjAyMDIwOjDTwmAoXRQh9pAAAAAElFTkSuQmCC",
            "pictureName": "block.png",
            "placement": 5,
            "position": {
                "x": 0,
                "y": 0
            },
            "recordedPlacement": 0,
            "rotation": 0,
            "visible": true,
            "xOffset": 0,
            "yOffset": 0
        }
    ]
}
