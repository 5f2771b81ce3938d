// The named colours of the panes, tiles and status dots.
.pragma library

const colors = {
    gray: "#8e8e93",
    orange: "#ff9500",
    blue: "#007aff",
    teal: "#30b0c7",
    indigo: "#5856d6",
    green: "#34c759",
    yellow: "#ffcc00",
    red: "#ff3b30",
};

function named(name) {
    return colors[name] !== undefined ? colors[name] : colors.gray;
}
